// The system's headers in this order: the sockets header before windows.h, and the security
// headers after both (separate blocks, which formatting keeps apart).
#include <winsock2.h>

#include <windows.h>

#define SECURITY_WIN32
// The credentials structure of Windows 10 1809 on (SCH_CREDENTIALS) and what it names.
#define SCHANNEL_USE_BLACKLISTS 1
#include <subauth.h>

#include <schannel.h>
#include <security.h>

#include <string>

#include "net/tls_watch.hpp"

namespace vantil::net {

// Schannel behind libcurl tells nothing of a handshake: nothing is kept during the transfer.
struct TlsWatch::State {};

namespace {

// The Windows build as the system reports it, whatever the program's manifest declares.
DWORD windows_build() {
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return 0;
    const auto get = reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (get == nullptr || get(&info) != 0) return 0;
    return info.dwMajorVersion > 10 ? 0xFFFFFFFF : (info.dwMajorVersion == 10 ? info.dwBuildNumber : 0);
}

// Credentials as libcurl asks Schannel for them: TLS 1.0 to 1.2, and 1.3 from Windows Server
// 2022 (build 20348) on; the structure of Windows 10 1809 (build 17763) on, the older one before.
// Which of these versions the system's own settings allow shows in the hello Schannel makes.
// Without a certificate of the studio's, and without checking the server's: this only looks.
class Credentials {
  public:
    Credentials() {
        const DWORD build = windows_build();
        DWORD protocols = SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT | SP_PROT_TLS1_2_CLIENT;
        if (build >= 20348) protocols |= SP_PROT_TLS1_3_CLIENT;
        const DWORD flags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
        TimeStamp expiry{};
        SECURITY_STATUS status;
        if (build >= 17763) {
            TLS_PARAMETERS parameters{};
            parameters.grbitDisabledProtocols = ~protocols;
            SCH_CREDENTIALS credentials{};
            credentials.dwVersion = SCH_CREDENTIALS_VERSION;
            credentials.dwFlags = flags;
            credentials.cTlsParameters = 1;
            credentials.pTlsParameters = &parameters;
            status = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                               nullptr, &credentials, nullptr, nullptr, &handle_, &expiry);
        } else {
            SCHANNEL_CRED credentials{};
            credentials.dwVersion = SCHANNEL_CRED_VERSION;
            credentials.dwFlags = flags;
            credentials.grbitEnabledProtocols = protocols;
            status = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                               nullptr, &credentials, nullptr, nullptr, &handle_, &expiry);
        }
        ok_ = status == SEC_E_OK;
    }
    ~Credentials() {
        if (ok_) FreeCredentialsHandle(&handle_);
    }
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }
    CredHandle* get() { return &handle_; }

  private:
    CredHandle handle_{};
    bool ok_ = false;
};

class Context {
  public:
    Context() = default;
    ~Context() {
        if (made_) DeleteSecurityContext(&handle_);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    CtxtHandle* get() { return made_ ? &handle_ : nullptr; }
    CtxtHandle* made() {
        made_ = true;
        return &handle_;
    }

  private:
    CtxtHandle handle_{};
    bool made_ = false;
};

// One output buffer set of InitializeSecurityContext, freed with it.
struct Output {
    SecBuffer buffers[3]{{0, SECBUFFER_TOKEN, nullptr}, {0, SECBUFFER_ALERT, nullptr}, {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 3, buffers};
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        for (auto& b : buffers)
            if (b.pvBuffer != nullptr) FreeContextBuffer(b.pvBuffer);
    }
    [[nodiscard]] std::span<const unsigned char> token() const {
        return {static_cast<const unsigned char*>(buffers[0].pvBuffer), buffers[0].pvBuffer ? buffers[0].cbBuffer : 0};
    }
};

std::wstring widen(const std::string& host) {
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    return std::wstring(name.begin(), name.end());  // a host as the URL parser stores it is ASCII
}

constexpr ULONG kRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                           ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;
constexpr int kMaxRounds = 64;  // a handshake takes a handful

}  // namespace

TlsWatch::TlsWatch() : state_(std::make_unique<State>()) {}
TlsWatch::~TlsWatch() = default;

bool TlsWatch::attach(CURL* /*handle*/) {
    return true;
}

TlsSighting TlsWatch::sighting(const ProbeRoute& route) {
    TlsSighting seen;
    Credentials credentials;
    if (!credentials.ok()) return seen;
    const auto connection = ProbeConnection::open(route);
    if (!connection) return seen;
    std::wstring target = widen(route.host);
    Context context;
    ULONG attributes = 0;
    TimeStamp expiry{};

    SECURITY_STATUS status;
    {
        Output hello;
        status = InitializeSecurityContextW(credentials.get(), nullptr, target.data(), kRequest, 0, 0, nullptr, 0,
                                            context.made(), &hello.desc, &attributes, &expiry);
        if (status != SEC_I_CONTINUE_NEEDED) return seen;
        TlsRecordReader mine;
        mine.feed(hello.token());
        for (const auto& message : mine.messages())
            if (!seen.offer) seen.offer = client_hello_offer(message);
        if (!connection->send(hello.token())) return seen;
    }

    // The server's records as they come, read in the clear alongside Schannel.
    TlsRecordReader theirs;
    std::vector<unsigned char> pending;
    bool read = true;
    for (int round = 0; round < kMaxRounds; ++round) {
        if (read) {
            const auto bytes = connection->receive();
            if (bytes.empty()) break;
            theirs.feed(bytes);
            pending.insert(pending.end(), bytes.begin(), bytes.end());
        }
        SecBuffer input[2]{{static_cast<ULONG>(pending.size()), SECBUFFER_TOKEN, pending.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc input_desc{SECBUFFER_VERSION, 2, input};
        Output output;
        status = InitializeSecurityContextW(credentials.get(), context.get(), target.data(), kRequest, 0, 0,
                                            &input_desc, 0, nullptr, &output.desc, &attributes, &expiry);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            read = true;
            continue;
        }
        // What Schannel did not use yet stays for the next call.
        if (input[1].BufferType == SECBUFFER_EXTRA && input[1].cbBuffer > 0 && input[1].cbBuffer < pending.size())
            pending.erase(pending.begin(), pending.end() - input[1].cbBuffer);
        else
            pending.clear();
        read = pending.empty();
        // The documented answer to a server's certificate request when the credentials hold none.
        if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
            seen.certificate_requested = true;
            break;
        }
        if (status != SEC_I_CONTINUE_NEEDED || !connection->send(output.token())) break;
    }

    for (const auto& message : theirs.messages()) {
        if (!seen.server_version) seen.server_version = server_hello_version(message);
        // Before TLS 1.3 the request is in the clear, should Schannel not have said.
        if (!message.empty() && message[0] == kCertificateRequest) seen.certificate_requested = true;
    }
    seen.alert_received = theirs.alert();
    return seen;
}

}  // namespace vantil::net

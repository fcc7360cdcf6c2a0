// Our WebView2 declarations against the published facts: every interface ID byte for byte, the
// vtable slot of each function we call as the compiler laid it out; and that no exception leaves
// one of our handlers.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "shell/win32/webview2/com_handler.hpp"
#include "shell/win32/webview2/webview2_api.hpp"

namespace {

using namespace vantil::webview2;

// One row of the interface ID table. The ID appears twice, as text and as the constant our header
// declares, so a slip in either shows up as a difference. The name serves only to label a failure.
struct IidCase {
    const char* name;
    // Needs the braces: IIDFromString accepts the registry form only and returns an error for bare
    // hex digits.
    const wchar_t* text;
    // Points at the interface's own kIid rather than a copy typed here, so the comparison reads
    // the very constant the declaration carries.
    const GUID* declared;
};

// Each text is parsed by COM itself and compared with the declared constant. The table is filled
// by hand and nothing checks that it is complete, so a newly declared interface goes untested
// until it gets a row.
TEST(WebView2Declarations, InterfaceIdsMatchTheirTexts) {
    const IidCase cases[] = {
        {"EnvironmentCompletedHandler", L"{4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}",
         &ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::kIid},
        {"Environment", L"{b96d755e-0319-4e92-a296-23436f46a1fc}", &ICoreWebView2Environment::kIid},
        {"ControllerCompletedHandler", L"{6c4819f3-c9b7-4260-8127-c9f5bde7f68c}",
         &ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::kIid},
        {"Controller", L"{4d00c0d1-9434-4eb6-8078-8697a560334f}", &ICoreWebView2Controller::kIid},
        {"CoreWebView2", L"{76eceacb-0462-4d94-ac83-423a6793775e}", &ICoreWebView2::kIid},
        {"Settings", L"{e562e4f0-d7fa-43ac-8d71-c05150499f00}", &ICoreWebView2Settings::kIid},
        {"WebMessageReceivedHandler", L"{57213f19-00e6-49fa-8e07-898ea01ecbd2}",
         &ICoreWebView2WebMessageReceivedEventHandler::kIid},
        {"WebMessageReceivedArgs", L"{0f99a40c-e962-4207-9e92-e3d542eff849}",
         &ICoreWebView2WebMessageReceivedEventArgs::kIid},
        {"WebResourceRequestedHandler", L"{ab00b74c-15f1-4646-80e8-e76341d25d71}",
         &ICoreWebView2WebResourceRequestedEventHandler::kIid},
        {"WebResourceRequestedArgs", L"{453e667f-12c7-49d4-be6d-ddbe7956f57a}",
         &ICoreWebView2WebResourceRequestedEventArgs::kIid},
        {"WebResourceRequest", L"{97055cd4-512c-4264-8b5f-e3f446cea6a5}", &ICoreWebView2WebResourceRequest::kIid},
        {"WebResourceResponse", L"{aafcc94f-fa27-48fd-97df-830ef75aaec9}", &ICoreWebView2WebResourceResponse::kIid},
        {"HttpRequestHeaders", L"{e86cac0e-5523-465c-b536-8fb9fc8c8c60}", &ICoreWebView2HttpRequestHeaders::kIid},
        {"Deferral", L"{c10e7f7b-b585-46f0-a623-8befbf3e4ee0}", &ICoreWebView2Deferral::kIid},
        {"NavigationStartingHandler", L"{9adbe429-f36d-432b-9ddc-f8881fbd76e3}",
         &ICoreWebView2NavigationStartingEventHandler::kIid},
        {"NavigationStartingArgs", L"{5b495469-e119-438a-9b18-7604f25f2e49}",
         &ICoreWebView2NavigationStartingEventArgs::kIid},
        {"NavigationCompletedHandler", L"{d33a35bf-1c49-4f98-93ab-006e0533fe1c}",
         &ICoreWebView2NavigationCompletedEventHandler::kIid},
        {"NavigationCompletedArgs", L"{30d68b7d-20d9-4752-a9ca-ec8448fbb5c1}",
         &ICoreWebView2NavigationCompletedEventArgs::kIid},
        {"NavigationCompletedArgs2", L"{fdf8b738-ee1e-4db2-a329-8d7d7b74d792}",
         &ICoreWebView2NavigationCompletedEventArgs2::kIid},
        {"NewWindowRequestedHandler", L"{d4c185fe-c81c-4989-97af-2d3fa7ab5651}",
         &ICoreWebView2NewWindowRequestedEventHandler::kIid},
        {"NewWindowRequestedArgs", L"{34acb11c-fc37-4418-9132-f9c21d1eafb9}",
         &ICoreWebView2NewWindowRequestedEventArgs::kIid},
        {"ZoomFactorChangedHandler", L"{b52d71d6-c4df-4543-a90c-64a3e60f38cb}",
         &ICoreWebView2ZoomFactorChangedEventHandler::kIid},
        {"ProcessFailedHandler", L"{79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1}",
         &ICoreWebView2ProcessFailedEventHandler::kIid},
        {"ProcessFailedArgs", L"{8155a9a4-1474-4a86-8cae-151b0fa6b8ca}", &ICoreWebView2ProcessFailedEventArgs::kIid},
        {"PermissionRequestedHandler", L"{15e1c6a3-c72a-4df3-91d7-d097fbec6bfd}",
         &ICoreWebView2PermissionRequestedEventHandler::kIid},
        {"PermissionRequestedArgs", L"{973ae2ef-ff18-4894-8fb2-3c758f046810}",
         &ICoreWebView2PermissionRequestedEventArgs::kIid},
        {"WindowFeatures", L"{5eaf559f-b46e-4397-8860-e422f287ff1e}", &ICoreWebView2WindowFeatures::kIid},
        {"WindowCloseRequestedHandler", L"{5c19e9e0-092f-486b-affa-ca8231913039}",
         &ICoreWebView2WindowCloseRequestedEventHandler::kIid},
        {"CoreWebView2_18", L"{7a626017-28be-49b2-b865-3ba2b3522d90}", &ICoreWebView2_18::kIid},
        {"CoreWebView2_22", L"{db75dfc7-a857-4632-a398-6969dde26c0a}", &ICoreWebView2_22::kIid},
        {"LaunchingExternalUriSchemeHandler", L"{74f712e0-8165-43a9-a13f-0cce597e75df}",
         &ICoreWebView2LaunchingExternalUriSchemeEventHandler::kIid},
        {"LaunchingExternalUriSchemeArgs", L"{07d1a6c3-7175-4ba1-9306-e593ca07e46c}",
         &ICoreWebView2LaunchingExternalUriSchemeEventArgs::kIid},
    };
    for (const auto& c : cases) {
        GUID parsed{};
        // A text that does not parse is a mistake in the table, not in the declaration. ASSERT
        // ends the test there, because comparing against the zeroed GUID would only report a
        // misleading second failure.
        ASSERT_EQ(IIDFromString(c.text, &parsed), S_OK) << c.name;
        // Comparing raw memory is sound because a GUID has no padding: 4 + 2 + 2 + 8 bytes make
        // 16. Both sides hold the first three fields as native integers, so a text starting
        // 4e8a3389 begins with the bytes 89 33 8a 4e in each on a little-endian machine.
        EXPECT_EQ(std::memcmp(&parsed, c.declared, sizeof parsed), 0) << c.name;
    }
}

// g++ (Itanium C++ ABI) stores a pointer to a virtual member function as 1 + the byte offset
// of its vtable entry: an independent reading of the layout the slot macros assert.
template <class T, class F>
std::ptrdiff_t slot_of(F T::*member) {
    // Mirrors the two words of a member function pointer in this ABI: the function's address or
    // tagged vtable offset, then the number of bytes to add to the object's address before the
    // call.
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adjust;
    } raw{};
    // Stops the build on an ABI with another representation, such as one where this pointer is a
    // single word; the copy below would then read past the member pointer.
    static_assert(sizeof raw == sizeof member);
    // Copied as bytes because the language offers no cast from a member pointer to an integer.
    std::memcpy(&raw, &member, sizeof raw);
    // Offsets are multiples of the pointer size, so the added 1 is the whole remainder: slot 3
    // with 8-byte pointers is stored as 3 * 8 + 1 = 25, and 25 % 8 = 1. This expectation does not
    // stop the function, so after a failure the returned slot means nothing.
    EXPECT_EQ(raw.ptr % sizeof(void*), 1u) << "not a virtual function";
    // A nonzero adjustment would mean the function belongs to a base that does not start at the
    // object's own address, and its slot would count in a different vtable.
    EXPECT_EQ(raw.adjust, 0);
    // Undoes the encoding: (25 - 1) / 8 = 3.
    return static_cast<std::ptrdiff_t>((raw.ptr - 1) / sizeof(void*));
}

// COM calls go by position alone, so a missing or extra entry would make a call land on a
// different function without any compile error. Slots count from 0 and include inherited entries.
// EXPECT is used throughout, so one run lists each slot that has moved.
TEST(WebView2Declarations, FunctionsSitInTheirVtableSlots) {
    // The first slot after IUnknown's QueryInterface, AddRef and Release, which take 0 to 2.
    EXPECT_EQ(slot_of(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2Environment::CreateWebResourceResponse), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::put_IsVisible), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::put_Bounds), 6);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::get_ZoomFactor), 7);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::put_ZoomFactor), 8);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::add_ZoomFactorChanged), 9);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::remove_ZoomFactorChanged), 10);
    // Twelve entries, 11 to 22, lie between this and the previous check. Dropping one of them
    // would turn 23 into 22, so this line also guards their number.
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::Close), 24);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::get_CoreWebView2), 25);
    EXPECT_EQ(slot_of(&ICoreWebView2::get_Settings), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2::Navigate), 5);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_NavigationStarting), 7);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_ProcessFailed), 25);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_PermissionRequested), 23);
    EXPECT_EQ(slot_of(&ICoreWebView2PermissionRequestedEventArgs::put_State), 7);
    EXPECT_EQ(slot_of(&ICoreWebView2::AddScriptToExecuteOnDocumentCreated), 27);
    EXPECT_EQ(slot_of(&ICoreWebView2::Reload), 31);
    EXPECT_EQ(slot_of(&ICoreWebView2::PostWebMessageAsJson), 32);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_WebMessageReceived), 34);
    EXPECT_EQ(slot_of(&ICoreWebView2::remove_WebMessageReceived), 35);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_FrameNavigationStarting), 17);
    EXPECT_EQ(slot_of(&ICoreWebView2::remove_FrameNavigationStarting), 18);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_NewWindowRequested), 44);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_WindowCloseRequested), 59);
    EXPECT_EQ(slot_of(&ICoreWebView2::remove_WindowCloseRequested), 60);
    // The count runs through everything this interface inherits: 117 entries come first, and one
    // lost or added anywhere among them shifts this number.
    EXPECT_EQ(slot_of(&ICoreWebView2_18::add_LaunchingExternalUriScheme), 117);
    EXPECT_EQ(slot_of(&ICoreWebView2_18::remove_LaunchingExternalUriScheme), 118);
    EXPECT_EQ(slot_of(&ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds), 123);
    EXPECT_EQ(slot_of(&ICoreWebView2LaunchingExternalUriSchemeEventArgs::get_InitiatingOrigin), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2LaunchingExternalUriSchemeEventArgs::get_IsUserInitiated), 5);
    EXPECT_EQ(slot_of(&ICoreWebView2LaunchingExternalUriSchemeEventArgs::put_Cancel), 7);
    EXPECT_EQ(slot_of(&ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2NewWindowRequestedEventArgs::GetDeferral), 9);
    EXPECT_EQ(slot_of(&ICoreWebView2Settings::put_IsWebMessageEnabled), 6);
    EXPECT_EQ(slot_of(&ICoreWebView2Deferral::Complete), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_WebResourceRequested), 55);
    EXPECT_EQ(slot_of(&ICoreWebView2::AddWebResourceRequestedFilter), 57);
    // Properties here take a getter and then a setter from slot 3 on, so setters fall on even
    // slots: 6 above and 18 here.
    EXPECT_EQ(slot_of(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18);
    EXPECT_EQ(slot_of(&ICoreWebView2WebResourceRequestedEventArgs::put_Response), 5);
    EXPECT_EQ(slot_of(&ICoreWebView2WebResourceRequest::get_Uri), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationStartingEventArgs::put_Cancel), 8);
    EXPECT_EQ(slot_of(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6);
    // Slots 3 to 5 belong to the older arguments interface it extends, so its own first function
    // comes at 6.
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode), 6);
    EXPECT_EQ(slot_of(&ICoreWebView2WindowFeatures::get_ShouldDisplayToolbar), 11);
    EXPECT_EQ(slot_of(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind), 3);
}

// Calls Invoke directly, as the runtime would. Null arguments will do because neither lambda
// touches them.
TEST(WebView2Handlers, NoExceptionLeavesInvoke) {
    using Signature = HRESULT(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*);
    auto throwing = make_handler<ICoreWebView2WebMessageReceivedEventHandler, Signature>(
        [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) -> HRESULT {
            throw std::runtime_error("from the handler");
        });
    // The exception must come back as a failure code, since a COM caller cannot be expected to
    // unwind C++ exceptions. If it escaped, this test would fail on it.
    EXPECT_EQ(throwing->Invoke(nullptr, nullptr), E_UNEXPECTED);
    // The counterpart: an ordinary result must pass through unchanged. S_FALSE is a success code
    // other than S_OK, so a wrapper that merely answered S_OK for each normal return would be
    // caught.
    auto answering = make_handler<ICoreWebView2WebMessageReceivedEventHandler, Signature>(
        [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) { return S_FALSE; });
    EXPECT_EQ(answering->Invoke(nullptr, nullptr), S_FALSE);
}

}  // namespace

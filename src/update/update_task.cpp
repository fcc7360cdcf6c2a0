/*
 * Runs one update attempt as a chain in which each step needs the result of the one before:
 * settings, version, feed client, offer, package bytes, install. The first step that yields
 * nothing ends the chain, and its error is reduced to an Outcome. The constructor settles the
 * install step, so run() can call it without a test.
 */
#include "update/update_task.hpp"

#include "update/feed/update_feed_client.hpp"
#include "update/install/installer_launcher.hpp"
#include "update/package_downloader.hpp"
#include "update/semantic_version.hpp"

namespace vantil::update {

UpdateTask::UpdateTask(UpdateTaskContext context, InstallOperation install)
    : context_(std::move(context)), install_(std::move(install)) {
    // Calling an empty std::function throws std::bad_function_call, so the default goes in here.
    if (!install_)
        install_ = [](const LaunchSettings& launch, std::string_view version, std::span<const unsigned char> bytes) {
            return InstallerLauncher::install(launch, version, bytes);
        };
}

LaunchSettings launch_settings_for(const UpdateTaskContext& context, const UpdateSettings& settings) {
    return {
        .app_name = context.app_name,
        .windows = settings.windows,
        .start_args = context.start_args,
        .relaunch = true,
        .before_exit = context.before_exit,
    };
}

UpdateTask::Outcome UpdateTask::run() && {
    auto settings = context_.settings ? context_.settings() : std::nullopt;
    if (!settings) return Outcome::NoSettings;
    const auto version = SemanticVersion::parse(context_.version);
    if (!version) return Outcome::ClientFailed;

    auto client = UpdateFeedClient::create({
        .settings = settings->first,
        .current_version = *version,
        .registration = settings->second,
        .extra_trust_anchor = context_.extra_trust_anchor,
        .product_identifier = context_.product_identifier,
    });
    if (!client) return Outcome::ClientFailed;

    auto offer = client->check();
    if (!offer) return Outcome::CheckFailed;
    // The check has two layers: a failed result above, and here a check that worked but holds no
    // offer.
    if (!*offer) return Outcome::NoUpdate;

    auto bytes = PackageDownloader::download(
        **offer, settings->first, [](std::size_t, std::optional<std::uint64_t>) {}, [] {});
    if (!bytes) return Outcome::DownloadFailed;

    if (!install_(launch_settings_for(context_, settings->first), (*offer)->version, bytes->bytes()))
        return Outcome::InstallFailed;
    // The installer launch ends the process when it succeeds; one that returns asks for a restart.
    if (context_.restart) context_.restart();
    // Also reached after an accepted install when restart is empty or returns.
    return Outcome::InstallFailed;
}

}  // namespace vantil::update

#include "shell/download_hold.hpp"

namespace vantil::shell {

DownloadVerdict DownloadHold::start(bool user_gesture) {
    if (user_gesture) return DownloadVerdict::Go;
    if (answer_ == Answer::Allowed) return DownloadVerdict::Go;
    if (answer_ == Answer::Blocked) return DownloadVerdict::Refuse;
    if (asking_) return DownloadVerdict::Wait;
    if (!first_went_) {
        first_went_ = true;
        return DownloadVerdict::Go;
    }
    asking_ = true;
    return DownloadVerdict::Ask;
}

void DownloadHold::answer(bool allowed) {
    asking_ = false;
    answer_ = allowed ? Answer::Allowed : Answer::Blocked;
}

void DownloadHold::no_answer() {
    asking_ = false;
}

}  // namespace vantil::shell

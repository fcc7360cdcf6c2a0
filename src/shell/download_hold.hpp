#pragma once
// Downloads that a page starts by itself: the first goes, the user is asked once before the
// second goes ahead, and the answer holds for the page until it is left. A download the user's
// click started is never held. One page's state; the window makes it anew for every page.

namespace vantil::shell {

enum class DownloadVerdict {
    Go,      // goes ahead
    Ask,     // held: ask the user now; the answer decides this one and those waiting with it
    Wait,    // held while the user is being asked
    Refuse,  // the user blocked the page's downloads
};

class DownloadHold {
  public:
    // A download of the page starts; `user_gesture` when the user's click (or key) started it.
    [[nodiscard]] DownloadVerdict start(bool user_gesture);
    // The user's answer to the question that `Ask` called for. No answer (the prompt closed)
    // refuses the held downloads and asks again at the next one.
    void answer(bool allowed);
    void no_answer();

  private:
    bool first_went_ = false;
    bool asking_ = false;
    enum class Answer { None, Allowed, Blocked } answer_ = Answer::None;
};

}  // namespace vantil::shell

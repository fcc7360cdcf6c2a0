#pragma once
// Downloads: into the user's download folder, under a name that is free (the page's name, or
// "name (1).ext" and so on), never over a file that is there, and told in the window's bar.
// A page that starts downloads by itself gets the first; the user is asked once before the
// second goes ahead, and the answer holds until the page is left.

#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

// Watches the context's downloads for `host` while it lives: a download that ends after it
// went touches nothing of it.
class DownloadWatch {
  public:
    DownloadWatch(WebKitWebContext* context, WindowHost& host);
    ~DownloadWatch();
    DownloadWatch(const DownloadWatch&) = delete;
    DownloadWatch& operator=(const DownloadWatch&) = delete;

  private:
    WebKitWebContext* context_;
    std::shared_ptr<WindowHost*> host_;
    gulong signal_ = 0;
};

// Notes which of the window's loads the user asked for, and when its page is left. Connect
// before the link rule, which may end a navigation's emission.
void hold_page_downloads(WindowEntry& entry);

}  // namespace vantil::shell::gtk

// The about box TAboutWindow: the saver's title, its about text and its web
// address as a link, over design captions for the texts a package leaves
// empty. A dialog owned by the saver window, shown modally.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "package/layout.h"
#include "platform/forms/forms.h"

namespace slidesaver {

class TAboutWindow {
 public:
  // texts are the loaded package's (in the ANSI code page) and are read
  // each time the box is shown; owner and texts outlive the box.
  TAboutWindow(forms::Form& owner, const TSCVarSizeInfo& texts,
               std::function<bool(const std::string&)> openAddress);
  ~TAboutWindow();
  TAboutWindow(const TAboutWindow&) = delete;
  TAboutWindow& operator=(const TAboutWindow&) = delete;

  // Shows the box and returns when it is closed.
  void ShowModal();

  void FormShow();
  void LinkClick();
  void btnCloseClick();

  forms::Form& Form() { return *form_; }
  forms::Control& Find(const char* name);

 private:
  const TSCVarSizeInfo& texts_;
  std::function<bool(const std::string&)> openAddress_;
  std::unique_ptr<forms::Form> form_;
};

}  // namespace slidesaver

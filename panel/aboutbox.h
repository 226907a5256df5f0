// The about box: the saver's title, its about text and its web address as
// a link, over the captions the control table gives for texts a package
// leaves empty. A dialog owned by whoever opens it, shown modally.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "package/layout.h"
#include "platform/forms/forms.h"

namespace slidesaver {

class AboutBox {
 public:
  // texts are the loaded package's (in the ANSI code page) and are read
  // each time the box is shown; owner and texts outlive the box.
  AboutBox(forms::Form& owner, const PackageTexts& texts,
           std::function<bool(const std::string&)> openAddress);
  ~AboutBox();
  AboutBox(const AboutBox&) = delete;
  AboutBox& operator=(const AboutBox&) = delete;

  // Shows the box and returns when it is closed.
  void ShowModal();

  // Fills the captions from the texts as they are now.
  void OnShown();
  void OpenLink();
  void CloseDialog();

  forms::Form& Form() { return *form_; }
  forms::Control& Find(const char* name);

 private:
  const PackageTexts& texts_;
  std::function<bool(const std::string&)> openAddress_;
  std::unique_ptr<forms::Form> form_;
};

}  // namespace slidesaver

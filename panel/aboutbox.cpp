/*
 * Builds the about dialog as a form owned by the caller's form, using the AboutControls table. It
 * wires the show, link and close events to this box and fills the captions from the package texts
 * each time the box is shown.
 */
#include "panel/aboutbox.h"

#include <stdexcept>

#include "panel/controls.h"
#include "platform/shell/codepage.h"

namespace slidesaver {

AboutBox::AboutBox(forms::Form& owner, const PackageTexts& texts,
                   std::function<bool(const std::string&)> openAddress)
    : texts_(texts), openAddress_(std::move(openAddress)), form_(owner.CreateOwnedForm()) {
  form_->SetCaption("关于");
  form_->SetFont(kDialogFontName, kDialogFontHeight);
  form_->MakeDialog(kAboutWidth, kAboutHeight);
  form_->CreateControls(AboutControls());
  form_->OnShow = [this] { OnShown(); };
  Find("Link").OnClick = [this] { OpenLink(); };
  Find("btnClose").OnClick = [this] { CloseDialog(); };
}

// The handlers capture this, so they are detached before form_ is released.
AboutBox::~AboutBox() {
  form_->OnShow = nullptr;
  Find("Link").OnClick = nullptr;
  Find("btnClose").OnClick = nullptr;
}

// Throws logic_error when the control table has no control of that name.
forms::Control& AboutBox::Find(const char* name) {
  forms::Control* c = form_->FindControl(name);
  if (!c) throw std::logic_error(std::string("the about box has no control ") + name);
  return *c;
}

void AboutBox::ShowModal() { form_->ShowModal(); }

void AboutBox::OnShown() {
  // Empty texts keep the table's design captions; other texts are converted from the ANSI code
  // page to UTF-8 for the form.
  if (!texts_.Title.empty()) Find("Title").SetCaption(shell::AnsiToUtf8(texts_.Title));
  if (!texts_.AboutText.empty()) Find("Text").SetCaption(shell::AnsiToUtf8(texts_.AboutText));
  if (!texts_.WebAddress.empty()) {
    Find("Link").SetCaption(shell::AnsiToUtf8(texts_.WebAddress));
  } else {
    Find("Link").SetVisible(false);
  }
}

void AboutBox::OpenLink() {
  // Does nothing without an address or an opener; the opener's result is ignored.
  if (!texts_.WebAddress.empty() && openAddress_) openAddress_(shell::AnsiToUtf8(texts_.WebAddress));
}

void AboutBox::CloseDialog() { form_->Close(); }

}  // namespace slidesaver

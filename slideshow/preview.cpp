/*
 * Hooks the form's close and the session's end on construction and unhooks them on destruction.
 * Closing runs the shared hide step once, and an ending session closes the form if it is still
 * open.
 */
#include "slideshow/preview.h"

#include <optional>
#include <utility>

#include "package/readdata.h"

namespace slidesaver {

PreviewPane::PreviewPane(forms::Application& app, std::string packagePath)
    : ModeWindow(app, nullptr, std::move(packagePath)) {
  Form().OnClose = [this] { OnClosed(); };
  app_.OnEndSession = [this] { OnEndSession(); };
}

PreviewPane::~PreviewPane() {
  Form().OnClose = nullptr;
  app_.OnEndSession = nullptr;
}

void PreviewPane::Start() {
  Form().SetToolWindowStyle();
  Form().SetColor(raster::RGB(0, 0, 0));
  if (std::optional<raster::Bitmap> preview = LoadPreviewImage(packagePath_)) {
    Form().SetStretchedPicture(*preview);
  }
}

void PreviewPane::OnClosed() {
  if (closed_) return;
  closed_ = true;
  HideForm();
}

void PreviewPane::OnEndSession() {
  if (!closed_) Form().Close();
}

}  // namespace slidesaver

// slidesaver-maker [SAVER | PICTURE...]: makes and edits slideshow savers
// in a window. A saver named alone is opened; pictures and folders are
// added to a new one.
#include <cstdio>
#include <cstring>

#include "platform/maker/makerform.h"
#include "tools/maker/makerwindow.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "usage: slidesaver-maker [SAVER | PICTURE...]\n"
          "Makes and edits slideshow screen savers in a window. A saver given alone is\n"
          "opened for editing; pictures and folders of pictures start a new saver.\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("slidesaver-maker %s\n", SLIDESAVER_VERSION);
      return 0;
    }
  }
  const std::unique_ptr<makerform::MakerForm> form =
      makerform::CreateMakerForm(argc, argv, SLIDESAVER_VERSION);
  maker::MakerWindow window(*form);
  form->Show();
  window.Load(form->Arguments());
  return form->Run();
}

// slidesaver-maker [SAVER | PICTURE...]: makes and edits slideshow savers
// in a window. A saver named alone is opened; pictures and folders are
// added to a new one.
#include <cstdio>
#include <cstring>

#include "tools/maker/makerform.h"
#include "tools/maker/makerwindow.h"

namespace {

// Printed by --help or -h. It lists the window's keys and the ways of adding pictures, so a change
// to those in the window belongs here too.
const char kUsage[] =
    "usage: slidesaver-maker [SAVER | PICTURE... | FOLDER...]\n"
    "Makes and edits slideshow screen savers in a window. A saver given alone is\n"
    "opened for editing; pictures and folders of pictures start a new saver.\n"
    "\n"
    "Adding pictures:\n"
    "  name pictures or folders on the command line\n"
    "  drop files or whole folders from a file manager onto the picture list\n"
    "    (they go in where they are dropped)\n"
    "  the Add... button under the list, or File > Add pictures... (Ctrl+I)\n"
    "  open a saver (Ctrl+O): its pictures come with it\n"
    "Drag pictures in the list to put them in order.\n"
    "\n"
    "Keys:\n"
    "  Ctrl+N          a new saver\n"
    "  Ctrl+O          open a saver\n"
    "  Ctrl+S          save (a new saver asks for a file name first)\n"
    "  Ctrl+Shift+S    save as another file\n"
    "  Ctrl+I          add pictures\n"
    "  Del             remove the selected pictures (in the picture list)\n"
    "  F5              run the saver full screen through the player\n"
    "  Ctrl+Q          quit (asking first when there are unsaved changes)\n"
    "  Alt+F, Alt+V    the File and View menus\n"
    "  Alt+X, Alt+L, Alt+E, Alt+B, Alt+M, Alt+P\n"
    "                  the Texts, Slideshow, Effects, Background, Music and Preview pages\n"
    "\n"
    "  --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
  // Any argument in any position that is --help, -h or --version answers and exits before
  // CreateMakerForm, so no toolkit object is made for them.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("slidesaver-maker %s\n", SLIDESAVER_VERSION);
      return 0;
    }
  }
  // The form is made first, from argc and argv, because the toolkit's application object may take
  // its own options out of them; Arguments() later returns what remains.
  const std::unique_ptr<makerform::MakerForm> form =
      makerform::CreateMakerForm(argc, argv, SLIDESAVER_VERSION);
  maker::MakerWindow window(*form);
  form->Show();
  // The window is shown before Load, so the progress bar of an opened saver and any error have
  // somewhere to appear. Load either opens a single saver or adds everything given as pictures.
  window.Load(form->Arguments());
  // Run returns when the window closes or Quit is called, and its result becomes the exit status.
  return form->Run();
}

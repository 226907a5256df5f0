// The slidesaver player.
#include "app/saver.h"

int main(int argc, char** argv) { return slidesaver::RunSaver(argc, argv); }

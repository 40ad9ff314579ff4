// Placeholder operation slots until the cartridge operations land.
#include "gui.h"

void Gui::startup_info() {}
void Gui::show_info() {}
void Gui::read_flash() {}
void Gui::erase_flash() {}
void Gui::write_flash() {}
void Gui::read_ram() {}
void Gui::write_ram() {}
void Gui::erase_ram() {}

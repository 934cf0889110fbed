#pragma once
// The check of a new wallet's backup: the 4th, 7th, 9th and 12th words of its phrase typed back. Each box is
// marked while its word is right; Create is usable only while all four are, and saves the registration.
#include <array>
#include <string>
#include <vector>

#include "screens/screen.h"
#include "screens/store_save.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window12 : public Screen {
 public:
  Window12(const tk::Widget& parent, app::MainApplication& controller);

  // Marks the boxes and enables Create from the cells' current texts and the engine's current phrase; returns
  // whether all four words are right.
  bool check_entries();
  void create();

  std::vector<tk::Entry> entries;      // entry_1 .. entry_4: words 4, 7, 9 and 12
  std::vector<tk::CanvasImage> boxes;  // image_5 .. image_8: the boxes of those cells
  tk::Button button_1;                 // Create
  tk::CanvasText error_text;           // message line: a save that failed

 private:
  StoreSave save_;  // the registration's save, on a worker
};

}  // namespace corvelle::screens

#pragma once
// Restoring a wallet from its 12-word recovery phrase, one word per cell. Recover is usable once every cell
// holds something; a phrase the engine cannot restore shows the error picture, a restored one is saved with
// the registration before the wallet-created page is shown.
#include <optional>
#include <vector>

#include "screens/screen.h"
#include "screens/store_save.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window8 : public Screen {
 public:
  Window8(const tk::Widget& parent, app::MainApplication& controller);

  // Enables Recover exactly while all 12 cells hold text.
  void check_entries();
  void recover();

  std::vector<tk::Entry> entries;  // entry_1 .. entry_12: word n in entries[n - 1]
  tk::Button button_1;             // Recover
  std::optional<tk::CanvasImage> image_19;  // the error picture, once a phrase was refused
  tk::CanvasText error_text;       // message line: a save that failed

 private:
  StoreSave save_;  // the registration's save, on a worker
};

}  // namespace corvelle::screens

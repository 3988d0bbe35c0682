/*
 * Draws one button per ad request and calls the matching AddsCalling function in the same GUI pass
 * that reports the click. The calls take the same guarded path as the game's own, so they change
 * the same flags and counters.
 */
#include "game/ads/AdsTestPanel.h"

#include "engine/ui/GUI.h"
#include "game/ads/AddsCalling.h"

namespace game {

void AdsTestPanel::Reflect(engine::TypeBuilder<AdsTestPanel>& t) { t.field("showPanel", &AdsTestPanel::showPanel); }

void AdsTestPanel::OnGUI() {
  if (!showPanel) return;
  struct Entry {
    const char* label;
    void (*call)();
  };
  static const Entry kEntries[] = {
      {"Interstitial", &AddsCalling::Show_Ads},
      {"Rewarded video", &AddsCalling::Show_Rewarded_Ads},
      {"Top banner", &AddsCalling::Top_Banner},
      {"Panels banner", &AddsCalling::Pannels_Banner},
      {"Remove banner", &AddsCalling::Remove_Banner},
      {"Alt-store interstitial", &AddsCalling::Tundra_Show_Ads},
      {"Alt-store rewarded", &AddsCalling::Tundra_Show_Rewarded_Ads},
      {"Rate", &AddsCalling::Show_Rating},
      {"More games", &AddsCalling::More_Games},
  };
  float y = 140;
  for (const Entry& e : kEntries) {
    // Rows are 26 high and 30 apart, starting at y = 140, so the ninth and last button sits at
    // 380. A new table entry needs no layout change.
    if (engine::GUI::Button(engine::Rect{10, y, 180, 26}, e.label)) e.call();
    y += 30;
  }
}

}  // namespace game

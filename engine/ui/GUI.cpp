/*
 * Draws labels and buttons straight through Dear ImGui, with no state of its own but the label
 * colour. Each drawing call first asks active(), because ImGui may be used only between the start
 * and the end of a frame.
 */
#include "engine/ui/GUI.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace engine {

Color GUI::contentColor = Color::black;

bool GUI::active() {
  const ImGuiContext* ctx = ImGui::GetCurrentContext();
  // The context is tested first, as there is none before ImGui is set up.
  return ctx && ctx->WithinFrameScope;
}

void GUI::Label(const Rect& box, std::string_view text) {
  if (!active()) return;
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const ImVec2 lo{box.x, box.y}, hi{box.xMax(), box.yMax()};
  // Passing true intersects the box with the clip rectangle already in force.
  dl->PushClipRect(lo, hi, true);
  dl->AddText(lo, ImGui::ColorConvertFloat4ToU32(ImVec4{contentColor.r, contentColor.g, contentColor.b, contentColor.a}),
              text.data(), text.data() + text.size());
  dl->PopClipRect();
}

bool GUI::Button(const Rect& box, std::string_view text) {
  if (!active()) return false;
  // One borderless window per button; its id comes from the label and the box.
  const std::string id = std::string(text) + "##gui" + std::to_string(static_cast<int>(box.x)) + "," + std::to_string(static_cast<int>(box.y));
  // Position and size apply to the next Begin, so they must come before it.
  ImGui::SetNextWindowPos({box.x, box.y});
  ImGui::SetNextWindowSize({box.width, box.height});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  bool clicked = false;
  if (ImGui::Begin(id.c_str(), nullptr, flags)) clicked = ImGui::Button(id.c_str(), {box.width, box.height});
  // ImGui requires End even when Begin returned false.
  ImGui::End();
  // Two pops match the two style pushes above.
  ImGui::PopStyleVar(2);
  return clicked;
}

}  // namespace engine

/*
 * Lists the UI components that scenes can name, one registration per concrete class. Shared bases
 * and interfaces such as Graphic or the pointer handlers have no entry of their own; a new UI
 * component needs its include and a line here.
 */
#include "engine/ui/UITypes.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/FixedJoystick.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/VirtualButton.h"

namespace engine {

void RegisterUITypes() {
  RegisterType<Canvas>();
  RegisterType<RectTransform>();
  RegisterType<Image>();
  RegisterType<RawImage>();
  RegisterType<Text>();
  RegisterType<Button>();
  RegisterType<EventTrigger>();
  RegisterType<Slider>();
  RegisterType<FixedJoystick>();
  RegisterType<FloatingJoystick>();
  RegisterType<TouchField>();
  RegisterType<VirtualButton>();
}

}  // namespace engine

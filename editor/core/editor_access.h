#pragma once

#include <string_view>

#include "editor/model/diagram_model.h"
#include "editor/core/event_bus.h"

namespace varno {

// What the modeling service needs of its editor: the current model, history capture before a
// change, and the redraw that fires the change's event afterwards.
class EditorAccess {
 public:
  virtual ~EditorAccess() = default;
  // The current model, or nothing when none is loaded.
  virtual DiagramModel* currentModel() = 0;
  // Records an undo step labelled `reason`; answers whether one was stored.
  virtual bool captureHistory(std::string_view reason) = 0;
  // Redraws, applies the view and fires `eventName` with the payload.
  virtual void rerender(std::string_view eventName, const EventPayload& payload) = 0;
  virtual EventBus& eventBus() = 0;
};

}  // namespace varno

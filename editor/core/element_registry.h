#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// One entry of the registry: an element or a flow of the current model (both null for none).
struct RegistryEntry {
  const ElementRecord* element = nullptr;
  const FlowRecord* flow = nullptr;

  explicit operator bool() const { return element || flow; }
  // The id of the record, or an empty text for none.
  const std::string& id() const;
  friend bool operator==(const RegistryEntry&, const RegistryEntry&) = default;
};

// The "elementRegistry" service: the records of the editor's current model by id.
class ElementRegistry {
 public:
  // `model` is the editor's slot holding the current model (null while none is loaded).
  explicit ElementRegistry(const std::unique_ptr<DiagramModel>& model) : model_(model) {}

  // The element with that id, else the flow with that id, else none (also without a model).
  RegistryEntry get(std::string_view id) const;
  // Every element but declarations, in model order, then every flow; empty without a model.
  std::vector<RegistryEntry> getAll() const;
  // getAll reduced to the entries the predicate accepts.
  std::vector<RegistryEntry> filter(const std::function<bool(const RegistryEntry&)>& predicate) const;

 private:
  const std::unique_ptr<DiagramModel>& model_;
};

}  // namespace varno

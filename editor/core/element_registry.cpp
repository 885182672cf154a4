/*
 * Looks up records of the editor's current model and hands them out as entries that point into it,
 * without copying. The model slot is read anew on each call, so a newly loaded model is seen at
 * once, and an entry must not be used after its model is gone.
 */
#include "editor/core/element_registry.h"

namespace varno {

const std::string& RegistryEntry::id() const {
  // The answer is a reference, so the empty text needs static storage to outlive the call.
  static const std::string kNone;
  if (element) return element->id;
  if (flow) return flow->id;
  return kNone;
}

RegistryEntry ElementRegistry::get(std::string_view id) const {
  if (!model_) return {};
  if (const ElementRecord* element = model_->element(id)) return {element, nullptr};
  if (const FlowRecord* flow = model_->flow(id)) return {nullptr, flow};
  return {};
}

std::vector<RegistryEntry> ElementRegistry::getAll() const {
  std::vector<RegistryEntry> out;
  if (!model_) return out;
  out.reserve(model_->elements.size() + model_->flows.size());
  for (const ElementRecord& element : model_->elements)
    if (!element.isDeclaration) out.push_back({&element, nullptr});
  for (const FlowRecord& flow : model_->flows) out.push_back({nullptr, &flow});
  return out;
}

std::vector<RegistryEntry> ElementRegistry::filter(
    const std::function<bool(const RegistryEntry&)>& predicate) const {
  std::vector<RegistryEntry> out;
  for (const RegistryEntry& entry : getAll())
    if (predicate(entry)) out.push_back(entry);
  return out;
}

}  // namespace varno

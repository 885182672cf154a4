#pragma once

#include <array>
#include <string_view>

#include "base/geometry_types.h"

namespace varno {

// The behaviour class of a BPMN type; most of the editor is keyed on it.
enum class Category {
  Event,
  Gateway,
  Activity,
  Subprocess,
  Document,
  Database,
  Annotation,
  Group,
  Pool,
  Lane,
  Container,
  Shape,
};

// Process and collaboration containers, pools and lanes, in reading order.
inline constexpr std::array<std::string_view, 4> containerTypes = {"process", "collaboration",
                                                                   "participant", "lane"};

// The drawable element types, in reading order.
inline constexpr std::array<std::string_view, 26> shapeTypes = {
    "startEvent",          "intermediateCatchEvent", "intermediateThrowEvent", "boundaryEvent",
    "endEvent",            "task",                   "userTask",               "manualTask",
    "serviceTask",         "scriptTask",             "businessRuleTask",       "sendTask",
    "receiveTask",         "callActivity",           "subProcess",             "transaction",
    "exclusiveGateway",    "parallelGateway",        "inclusiveGateway",       "eventBasedGateway",
    "complexGateway",      "dataObject",             "dataObjectReference",    "dataStoreReference",
    "textAnnotation",      "group"};

// The connection types, in reading order.
inline constexpr std::array<std::string_view, 5> flowTypes = {
    "sequenceFlow", "messageFlow", "association", "dataInputAssociation", "dataOutputAssociation"};

// containerTypes, then shapeTypes, then flowTypes.
inline constexpr std::array<std::string_view, 35> allTypes = [] {
  std::array<std::string_view, 35> all{};
  std::size_t i = 0;
  for (auto t : containerTypes) all[i++] = t;
  for (auto t : shapeTypes) all[i++] = t;
  for (auto t : flowTypes) all[i++] = t;
  return all;
}();

// The category of a BPMN element type ("participant" is a pool, "callActivity" an activity, ...).
Category categoryOf(std::string_view type);

// The category's name as the rest of the program spells it ("event", "subprocess", ...).
std::string_view categoryName(Category category);

// True for the categories of flow nodes: activity, event, gateway and subprocess.
bool isFlowNodeCategory(Category category);
// True for data objects and data stores.
bool isDataCategory(Category category);
// True for activities and subprocesses.
bool isActivityLike(Category category);
// True for process/collaboration containers, pools and lanes.
bool isContainerCategory(Category category);

bool isFlowType(std::string_view type);
bool isShapeType(std::string_view type);
bool isContainerType(std::string_view type);

// The bounds a new element of `type` gets when none are given; `index` is the number of
// elements already in the model.
Bounds defaultBounds(std::string_view type, std::size_t index);

}  // namespace varno

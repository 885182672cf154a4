/*
 * Gathers the public face of the editor into compile-time names: a table of feature tags and a
 * struct that holds only type aliases and static constants. Nothing here has state or needs an
 * object, and VarnoBpmn::Modeler is the very same type as varno::Modeler, not a wrapper around it.
 * The table is inline, so all translation units that include it share one array, and the struct
 * refers to that array while taking its version from kProgramVersion. The tags are plain text that
 * switches nothing on or off, so editing the table changes what is announced and not how the
 * editor behaves.
 */
#pragma once

#include <array>
#include <string_view>

#include "editor/model/diagram_model.h"
#include "editor/view/bpmn_editor.h"

namespace varno {

// The feature tags the editor publishes, in their fixed order.
inline constexpr std::array<std::string_view, 130> kSupportedFeatures = {
    "view", "edit", "auto-route", "rounded-route-corners", "context-pad", "events", "process",
    "gateway", "lane", "pool", "subprocess", "manual-task", "auto-task", "agent-task", "document",
    "database", "color", "export-svg", "export-png", "link-end-event", "drilldown-subprocess",
    "zoom-in", "zoom-out", "fit", "change-objects", "add-lane", "add-pool", "edit-gateway",
    "change-menu", "tool-menu", "middle-mouse-pan", "lane-split", "child-lane",
    "bpmn-connection-rules", "connection-edit", "default-flow", "note", "comment",
    "text-annotation", "popup-connect-drag", "gateway-cardinality-rules", "polished-icon-library",
    "varno-owned-icons", "no-third-party-runtime-assets", "task-type-markers",
    "action-parity-benchmark", "crud-action-test", "crud-ui-check", "connection-crud-test",
    "connection-ui-crud", "insert-shape-on-connection", "container-move", "container-resize",
    "connection-label-move", "straight-flow-docking-edit", "create-space-tool",
    "remove-space-tool", "select-area", "multi-select", "context-color-palette",
    "fixed-logo-overlay", "lane-pool-snap-dock", "label-band-resize", "label-wrap", "undo-redo",
    "keyboard-cut", "space-route-preserve", "context-pad-groups", "icon-style-consistency",
    "delete-key-removal", "replace-menu-select", "bpmn-aware-replace", "inline-shape-rename",
    "inline-flow-rename", "space-context-safe", "task-subtype-icons", "canvas-dock-palette",
    "fixed-dock-palette", "replace-type-icons", "large-rename-editor",
    "connection-endpoint-handles", "soft-endpoint-route-drag", "context-pad-avoids-route-handles",
    "single-endpoint-drag-lock", "two-endpoint-route-handles", "endpoint-only-auto-route",
    "endpoint-drag-reroute-fresh", "move-preserves-border-dock", "lane-stack-resize",
    "lane-stack-move", "object-move-no-container-resize", "cross-lane-reassignment",
    "midpoint-dock-priority", "route-priority-i-l-z-u", "large-route-hit-area",
    "container-context-rename", "gateway-vertex-docking", "event-centerline-docking",
    "activity-mid-edge-docking", "vertical-endpoint-approach", "space-container-span-guard",
    "append-intermediate-event", "context-pad-replace", "fixed-html-overlays",
    "cursor-create-tool", "create-placement-preview", "hand-tool", "global-connect-tool",
    "event-definition-roundtrip", "semantic-change-validation", "subprocess-nested-serialization",
    "lane-insert-above-below", "standalone-pool-editing", "container-header-shape-hit-priority",
    "drop-create-inserts-sequence-flow", "sequence-flow-insert-menu",
    "lane-width-sync-content-clamp", "fixed-screen-flow-hit-area", "labeled-create-flyout",
    "named-file-export", "lane-stack-bottom-docking", "lane-header-color-sync",
    "unicode-vietnamese-roundtrip", "pool-lane-font-weights", "space-protected-leading-edge",
    "large-fixture-parity", "zero-runtime-dependency-package", "clean-room-release-audit",
    "data-input-output-association", "bpmn-2.0-di"};

// The namespace object of the editor's programming interface: the three variants, the version
// and the supported features.
struct VarnoBpmn {
  using Viewer = varno::Viewer;
  using NavigatedViewer = varno::NavigatedViewer;
  using Modeler = varno::Modeler;
  // "0.1.0-beta.1".
  static constexpr std::string_view version = kProgramVersion;
  // A reference, so this is a second name for the shared table and not a copy: both have the same
  // address, and element 0 is "view" through either. The length is part of the array type, so it
  // has to change here together with the table, or the reference no longer binds and compilation
  // fails. In the table itself, too many tags for the stated length are a compile error, but too
  // few would compile and leave empty views at the end, which a caller walking the list would then
  // see as tags.
  static constexpr const std::array<std::string_view, 130>& supportedFeatures = kSupportedFeatures;
};

}  // namespace varno

#include "editor/geometry/bpmn_import.h"

#include <algorithm>
#include <deque>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "editor/geometry/lane_support.h"
#include "editor/geometry/lanes.h"
#include "editor/geometry/routing.h"
#include "editor/model/diagram_planes.h"
#include "editor/model/element_helpers.h"

namespace varno {

namespace {

constexpr double kGridLeft = 160;
constexpr double kGridTop = 130;
constexpr double kGridColumnStep = 190;
constexpr double kGridRowStep = 120;
constexpr std::size_t kUnlevelledPerColumn = 4;
// Space between a pool placed for a file that does not draw it and what lies above it, and
// around the shapes it is drawn around.
constexpr double kPoolGap = 40;
constexpr double kPoolMargin = 20;

bool isLaidOutByGrid(const ElementRecord& e) { return !isContainerCategory(e.category); }

// Sequence-flow distance of each element from the nearest start event, by id; the ids view the
// model's records, which must not change while the answer is in use.
std::unordered_map<std::string_view, std::size_t> levelsFromStartEvents(const DiagramModel& model) {
  std::unordered_map<std::string_view, std::vector<std::string_view>> successors;
  for (const FlowRecord& flow : model.flows)
    if (flow.type == "sequenceFlow" && !flow.sourceRef.empty() && !flow.targetRef.empty())
      successors[flow.sourceRef].push_back(flow.targetRef);

  std::unordered_map<std::string_view, std::size_t> level;
  std::deque<std::string_view> queue;
  for (const ElementRecord& e : model.elements) {
    if (e.type != "startEvent" || !isLaidOutByGrid(e)) continue;
    level[e.id] = 0;
    queue.push_back(e.id);
  }
  while (!queue.empty()) {
    const std::string_view id = queue.front();
    queue.pop_front();
    const auto next = successors.find(id);
    if (next == successors.end()) continue;
    const std::size_t nextLevel = level[id] + 1;
    for (const std::string_view target : next->second) {
      auto [it, inserted] = level.try_emplace(target, nextLevel);
      if (!inserted && it->second <= nextLevel) continue;
      it->second = nextLevel;
      queue.push_back(target);
    }
  }
  return level;
}

}  // namespace

DiagramModel& layoutMissingShapes(DiagramModel& model) {
  // Only elements without a diagram shape are placed. Their columns come from sequence-flow
  // levels only when one of them is a start event or the target of a sequence flow.
  std::unordered_set<std::string_view> missing;
  bool levelled = false;
  for (const ElementRecord& e : model.elements) {
    if (!isLaidOutByGrid(e) || e.di) continue;
    missing.insert(e.id);
    levelled = levelled || e.type == "startEvent";
  }
  if (missing.empty()) return model;
  for (std::size_t f = 0; f < model.flows.size() && !levelled; ++f) {
    const FlowRecord& flow = model.flows[f];
    levelled = flow.type == "sequenceFlow" && missing.contains(flow.targetRef);
  }
  const auto level = levelled ? levelsFromStartEvents(model) : decltype(levelsFromStartEvents(model))();
  // In a file that draws a diagram, what it leaves undrawn goes below that diagram, never over it.
  double top = kGridTop;
  double drawnBottom = -std::numeric_limits<double>::infinity();
  for (const ElementRecord& e : model.elements)
    if (e.di && std::isfinite(e.bounds.bottom())) drawnBottom = std::max(drawnBottom, e.bounds.bottom());
  if (std::isfinite(drawnBottom)) top = std::max(top, drawnBottom + kGridRowStep / 2);
  std::map<std::size_t, std::size_t> rowsUsed;  // column -> elements placed in it so far
  std::size_t index = 0;
  for (ElementRecord& e : model.elements) {
    if (!isLaidOutByGrid(e)) continue;
    const std::size_t position = index++;
    if (e.di) continue;
    const auto found = level.find(e.id);
    const std::size_t column = found != level.end() ? found->second : position / kUnlevelledPerColumn;
    const std::size_t row = rowsUsed[column]++;
    const Bounds size = defaultBounds(e.type, 0);
    e.bounds = {kGridLeft + static_cast<double>(column) * kGridColumnStep,
                top + static_cast<double>(row) * kGridRowStep, size.width, size.height};
  }
  return model;
}

namespace {

// The process a lane that stood in no process (one made for a shape, or one of a lane set
// outside any process) is saved in: the only process when there is one, without any the process
// the first pool names, else none (the pool the lane lies in decides).
std::string_view processOfLanesWithoutOne(const DiagramModel& model) {
  std::string_view only;
  std::size_t processes = 0;
  for (const ElementRecord& e : model.elements)
    if (e.type == "process" && processes++ == 0) only = e.id;
  if (processes == 1) return only;
  if (processes > 1) return {};
  for (const ElementRecord& e : model.elements)
    if (e.category == Category::Pool && e.processRef && !e.processRef->empty()) return *e.processRef;
  return {};
}

// The pool that holds the top-level lanes of each process some pool names. Of several pools
// naming one process, the one that holds the most of its drawn lanes whole (the smallest of
// those, else the first): saving may write the pools in another order, but where the lanes lie
// does not change. Without drawn lanes, the first pool.
std::unordered_map<std::string_view, std::size_t> poolOfEachProcess(const DiagramModel& model,
                                                                    std::string_view processOfOthers) {
  std::unordered_map<std::string_view, std::vector<std::size_t>> pools;
  for (std::size_t i = 0; i < model.elements.size(); ++i) {
    const ElementRecord& e = model.elements[i];
    if (e.category == Category::Pool && e.processRef && !e.processRef->empty()) pools[*e.processRef].push_back(i);
  }
  std::unordered_map<std::string_view, std::vector<const Bounds*>> drawnLanes;
  for (const ElementRecord& e : model.elements) {
    if (e.category != Category::Lane || !e.di || e.parentLaneId) continue;
    const std::string_view process = e.containerId.empty() ? processOfOthers : std::string_view(e.containerId);
    if (pools.contains(process)) drawnLanes[process].push_back(&e.bounds);
  }
  std::unordered_map<std::string_view, std::size_t> chosen;
  for (const auto& [process, candidates] : pools) {
    std::size_t best = candidates.front();
    const auto lanes = drawnLanes.find(process);
    if (candidates.size() > 1 && lanes != drawnLanes.end()) {
      std::size_t bestHeld = 0;
      for (std::size_t p : candidates) {
        const Bounds& pool = model.elements[p].bounds;
        const std::size_t held = static_cast<std::size_t>(std::count_if(
            lanes->second.begin(), lanes->second.end(), [&](const Bounds* b) { return pool.containsFully(*b); }));
        if (held > bestHeld || (held == bestHeld && held > 0 && pool.area() < model.elements[best].bounds.area())) {
          best = p;
          bestHeld = held;
        }
      }
    }
    chosen.emplace(process, best);
  }
  return chosen;
}

// Top-level lanes the file does not draw go below the drawn lanes of the pool that stands for
// their process (at its top when it has none), as wide as its body; the lane stack then closes up.
void placeLanesWithoutShape(DiagramModel& model) {
  const std::string_view processOfOthers = processOfLanesWithoutOne(model);
  const auto poolOfProcess = poolOfEachProcess(model, processOfOthers);
  const auto poolOf = [&](const ElementRecord& lane) -> std::optional<std::size_t> {
    const std::string_view process = lane.containerId.empty() ? processOfOthers : std::string_view(lane.containerId);
    auto pool = poolOfProcess.find(process);
    if (pool == poolOfProcess.end()) return std::nullopt;
    return pool->second;
  };
  std::unordered_map<std::size_t, double> nextY;  // by pool
  for (const ElementRecord& e : model.elements) {
    if (e.category != Category::Lane || !e.di || e.parentLaneId) continue;
    const std::optional<std::size_t> pool = poolOf(e);
    if (!pool) continue;
    const double end = isVerticalContainer(model.elements[*pool]) ? e.bounds.right() : e.bounds.bottom();
    auto [at, inserted] = nextY.try_emplace(*pool, end);
    if (!inserted) at->second = std::max(at->second, end);
  }
  for (ElementRecord& lane : model.elements) {
    if (lane.category != Category::Lane || lane.di || lane.parentLaneId) continue;
    const std::optional<std::size_t> pool = poolOf(lane);
    if (!pool) continue;
    const Bounds& p = model.elements[*pool].bounds;
    const double height = defaultBounds("lane", 0).height;
    if (isVerticalContainer(model.elements[*pool])) {
      // A vertical pool's lanes stand side by side, right of the drawn ones, below its band.
      const double band = containerBandDepth(model.elements[*pool]);
      auto [at, inserted] = nextY.try_emplace(*pool, p.x);
      lane.bounds = {at->second, p.y + band, height, std::max(p.height - band, 0.0)};
      at->second += height;
      setVerticalContainer(lane, true);
      continue;
    }
    const double band = effectiveLabelWidth(model.elements[*pool]);
    auto [at, inserted] = nextY.try_emplace(*pool, p.y);
    lane.bounds = {p.x + band, at->second, std::max(p.width - band, 0.0), height};
    at->second += height;
  }
}

}  // namespace

DiagramModel& placePoolsWithoutShape(DiagramModel& model, std::vector<std::string>* stacked) {
  // A pool without a shape joins the main plane: only what that plane draws counts.
  const PlaneLookup planes(model);
  const auto onMainPlane = [&](const ElementRecord& e) { return planes.planeOf(e) == planes.mainPlane(); };
  std::vector<std::size_t> shapeless;
  double bottom = 0;
  bool anyShape = false;
  for (std::size_t i = 0; i < model.elements.size(); ++i) {
    const ElementRecord& e = model.elements[i];
    if (e.category == Category::Pool && !e.di) {
      shapeless.push_back(i);
    } else if (e.di && e.category != Category::Container && onMainPlane(e)) {
      bottom = anyShape ? std::max(bottom, e.bounds.y + e.bounds.height) : e.bounds.y + e.bounds.height;
      anyShape = true;
    }
  }
  if (shapeless.empty()) {
    placeLanesWithoutShape(model);
    return model;
  }
  const Bounds standard = defaultBounds("participant", 0);
  double nextY = anyShape ? bottom + kPoolGap : standard.y;
  for (std::size_t p : shapeless) {
    ElementRecord& pool = model.elements[p];
    const std::string process = pool.processRef.value_or("");
    // What the file draws of the pool's process: its top-level lanes, else its other shapes.
    std::optional<Bounds> lanes;
    std::optional<Bounds> content;
    const auto extend = [](std::optional<Bounds>& box, const Bounds& b) {
      if (!box) {
        box = b;
        return;
      }
      const double right = std::max(box->x + box->width, b.x + b.width);
      const double bottomEdge = std::max(box->y + box->height, b.y + b.height);
      box->x = std::min(box->x, b.x);
      box->y = std::min(box->y, b.y);
      box->width = right - box->x;
      box->height = bottomEdge - box->y;
    };
    if (!process.empty()) {
      for (const ElementRecord& e : model.elements) {
        if (!e.di || e.containerId != process || e.parentSubprocessId || !onMainPlane(e)) continue;
        if (e.category == Category::Lane) {
          if (!e.parentLaneId) extend(lanes, e.bounds);
        } else if (e.category != Category::Pool && e.category != Category::Container) {
          extend(content, e.bounds);
        }
      }
    }
    if (lanes) {
      pool.bounds = {lanes->x - kDefaultLabelWidth, lanes->y, lanes->width + kDefaultLabelWidth, lanes->height};
    } else if (content) {
      pool.bounds = {content->x - kDefaultLabelWidth - kPoolMargin, content->y - kPoolMargin,
                     content->width + kDefaultLabelWidth + 2 * kPoolMargin, content->height + 2 * kPoolMargin};
    } else {
      pool.bounds = {standard.x, nextY, standard.width, standard.height};
      nextY += standard.height + kPoolGap;
      if (stacked) stacked->push_back(pool.id);
    }
  }
  placeLanesWithoutShape(model);
  return model;
}

DiagramModel& linkLanes(DiagramModel& model) {
  const PlaneLookup planes(model);
  std::vector<std::size_t> lanes;
  std::vector<std::size_t> pools;
  std::vector<std::string_view> processes;
  for (std::size_t i = 0; i < model.elements.size(); ++i) {
    const ElementRecord& e = model.elements[i];
    if (e.type == "process") processes.push_back(e.id);
    if (e.category == Category::Lane) lanes.push_back(i);
    if (e.category == Category::Pool) pools.push_back(i);
  }
  // A lane that stood in no process (one made for a shape) is saved in the only process when
  // there is one (without any, in the process the first pool names), and read back as that
  // process's: it belongs to that process's pool now too.
  const std::string_view onlyProcess = processOfLanesWithoutOne(model);
  const auto poolOfProcess = poolOfEachProcess(model, onlyProcess);

  for (std::size_t i : lanes) {
    ElementRecord& lane = model.elements[i];
    if (lane.parentLaneId) {
      ElementRecord* parent = model.element(*lane.parentLaneId);
      if (parent && parent->category == Category::Lane && parent->id != lane.id) {
        auto& children = parent->childLaneRefs;
        if (std::find(children.begin(), children.end(), lane.id) == children.end())
          children.push_back(lane.id);
      }
      continue;
    }
    // The pool that stands for the lane's process holds it, wherever the file drew the two.
    const std::string_view process = lane.containerId.empty() ? onlyProcess : std::string_view(lane.containerId);
    if (auto owner = poolOfProcess.find(process); owner != poolOfProcess.end()) {
      lane.parentPoolId = model.elements[owner->second].id;
      continue;
    }
    // A pool that holds the whole lane wins over one that holds only its middle (overlapping
    // pools of a damaged file): the saved file then reads back with the same pool.
    const Bounds& b = lane.bounds;
    const std::string_view lanePlane = planes.planeOf(lane);
    std::optional<std::size_t> best;
    bool bestHoldsAll = false;
    for (std::size_t p : pools) {
      if (planes.planeOf(model.elements[p]) != lanePlane) continue;  // drawn on another diagram
      const Bounds& pool = model.elements[p].bounds;
      const bool holdsAll = pool.containsFully(b);
      if (!holdsAll && !pool.contains(b.center())) continue;
      if (best && bestHoldsAll && !holdsAll) continue;
      if (!best || (holdsAll && !bestHoldsAll) || pool.area() < model.elements[*best].bounds.area()) {
        best = p;
        bestHoldsAll = holdsAll;
      }
    }
    // A lane that stood in no process, among several, is saved in the process of the pool it
    // lies in when that pool names one, else in the first process: it belongs to that process's
    // pool now, as it will on the next reading.
    if (lane.containerId.empty() && onlyProcess.empty() && !processes.empty()) {
      const auto names = [&](std::size_t pool) {
        const auto& ref = model.elements[pool].processRef;
        return ref && std::find(processes.begin(), processes.end(), std::string_view(*ref)) != processes.end();
      };
      if (!(best && names(*best))) {
        std::optional<std::size_t> holder;  // the smallest pool naming a process around the centre
        for (std::size_t p : pools)
          if (names(p) && model.elements[p].bounds.contains(b.center()) &&
              (!holder || model.elements[p].bounds.area() < model.elements[*holder].bounds.area()))
            holder = p;
        const std::string_view saved =
            holder ? std::string_view(*model.elements[*holder].processRef) : processes.front();
        if (auto owner = poolOfProcess.find(saved); owner != poolOfProcess.end()) best = owner->second;
      }
    }
    if (best) model.elements[i].parentPoolId = model.elements[*best].id;
  }

  std::stable_sort(lanes.begin(), lanes.end(), [&](std::size_t a, std::size_t b) {
    return model.elements[a].bounds.area() < model.elements[b].bounds.area();
  });
  for (std::size_t i : lanes) {
    const ElementRecord& lane = model.elements[i];  // only other fields than id and laneRefs change below
    for (const std::string& ref : lane.laneRefs)
      if (ElementRecord* node = model.element(ref); node && !node->laneId) node->laneId = lane.id;
  }
  return model;
}

namespace {

// The pools placed one below another keep their gap when a lane stack lengthened one of them:
// each moves down, with its own lanes, below the one above it. Lying over the next pool, the
// lengthened pool's lanes would be that pool's on the next reading.
void keepStackedPoolsApart(DiagramModel& model, const std::vector<std::string>& stacked, IdSet& changed) {
  for (std::size_t i = 1; i < stacked.size(); ++i) {
    const ElementRecord* above = model.element(stacked[i - 1]);
    const ElementRecord* pool = model.element(stacked[i]);
    if (!above || !pool) continue;
    const double dy = above->bounds.bottom() + kPoolGap - pool->bounds.y;
    if (!(dy > kLayoutTolerance)) continue;
    std::vector<std::string> carried{pool->id};
    for (const ElementRecord& e : model.elements) {
      if (e.category != Category::Lane) continue;
      // The top of the lane's parent chain (bounded: a chain of a damaged file may loop).
      const ElementRecord* top = &e;
      for (std::size_t step = 0; top->parentLaneId && step < model.elements.size(); ++step) {
        const ElementRecord* parent = model.element(*top->parentLaneId);
        if (!parent || parent->category != Category::Lane || parent == top) break;
        top = parent;
      }
      if (top->parentPoolId && *top->parentPoolId == pool->id) carried.push_back(e.id);
    }
    lane_support::shiftElements(model, carried, 0, dy, changed);
  }
}

}  // namespace

DiagramModel readBpmn(std::string_view text, const ReadBpmnOptions& options) {
  DiagramModel model = readBpmnDocument(text, options);
  // Lanes the file does not draw, before placing them gives them a shape of their own.
  std::vector<std::string> undrawnLanes;
  for (const ElementRecord& e : model.elements)
    if (e.category == Category::Lane && !e.di) undrawnLanes.push_back(e.id);
  layoutMissingShapes(model);
  std::vector<std::string> stacked;
  placePoolsWithoutShape(model, &stacked);
  linkLanes(model);
  // Pools and lanes as the file drew them stay where they are, even a lane a unit apart from the
  // next; only a pool the program placed, or one holding a lane it placed, has its stack laid out.
  std::unordered_set<std::string_view> placedIn;
  for (const std::string& id : undrawnLanes) {
    const ElementRecord* top = model.element(id);
    if (!top) continue;
    for (std::size_t step = 0; top->parentLaneId && step < model.elements.size(); ++step) {
      const ElementRecord* parent = model.element(*top->parentLaneId);
      if (!parent || parent->category != Category::Lane || parent == top) break;
      top = parent;
    }
    if (top->parentPoolId) placedIn.insert(*top->parentPoolId);
  }
  std::vector<std::string> poolIds;
  for (const ElementRecord& e : model.elements)
    if (e.category == Category::Pool && (!e.di || placedIn.contains(e.id))) poolIds.push_back(e.id);
  // Closing a stack can grow a lane over content it did not hold before, and a stacked pool
  // moved below a lengthened one can come to lie over content too; the stacks are laid out again
  // until nothing moves (a few rounds at most), so that a saved file reads back to the same
  // layout.
  constexpr int kMaxLayoutRounds = 6;
  for (int round = 0; round < kMaxLayoutRounds; ++round) {
    IdSet changed;
    lane_support::layoutLaneStacks(model, poolIds, changed);
    keepStackedPoolsApart(model, stacked, changed);
    if (changed.empty()) break;
  }
  routeFlows(model);
  return model;
}

}  // namespace varno

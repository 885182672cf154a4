#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// The area of the window an editor draws into. The desktop layer supplies one per editor and
// shows what the editor puts there; headless callers pass a detached one. The editor marks it
// with classes and empties it when it takes it over or lets it go.
struct HostArea {
  std::vector<std::string> classes;
  // Number of child nodes currently inside the area (the editor's shell counts as one).
  std::size_t childCount = 0;
  // How many times the area was emptied.
  std::size_t timesEmptied = 0;

  // True when the area carries the class.
  bool hasClass(std::string_view name) const {
    return std::find(classes.begin(), classes.end(), name) != classes.end();
  }
  // Adds the class once.
  void addClass(std::string_view name) {
    if (!hasClass(name)) classes.emplace_back(name);
  }
  // Removes the class wherever it is.
  void removeClass(std::string_view name) { std::erase(classes, name); }
  // Removes every child node.
  void empty() {
    childCount = 0;
    ++timesEmptied;
  }
};

}  // namespace varno

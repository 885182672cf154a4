#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// Number of characters (Unicode code points) of a UTF-8 text.
std::size_t labelLength(std::string_view text);

// The text broken into lines of at most `perLine` characters: words are split at runs of white
// space, longer words cut into pieces, lines filled greedily. More than `maxLines` lines keep
// the first ones, the last kept line cut to max(1, perLine - 3) characters plus "..." when it is
// longer than 3. Empty text gives one empty line.
std::vector<std::string> wrapLabelWords(std::string_view text, std::size_t perLine, std::size_t maxLines = 4);

// Options of fitLabelText: start size, smallest size, line limit and inset.
struct LabelFitOptions {
  double startSize = 12;
  double minSize = 9;
  std::size_t maxLines = 4;
  double inset = 12;
};

// The lines of a fitted label with the font size chosen, its characters a line and line step.
struct FittedLabel {
  std::vector<std::string> lines;
  double fontSize = 0;
  std::size_t charsPerLine = 0;
  double lineStep = 0;
  bool wordsWhole = true;  // false when some word had to be cut into pieces
};

// The smallest font size a label shrinks to so that no word has to be cut.
inline constexpr double kSmallestWholeWordSize = 6;

// The label laid out in a box of width x height: the largest size from the start size down
// whose wrapped lines fit the height less one inset and keep every word whole; failing that,
// the largest size below the smallest one (down to kSmallestWholeWordSize) that does; else the
// lines of the smallest size.
FittedLabel fitLabelText(std::string_view text, double width, double height, const LabelFitOptions& options = {});

}  // namespace varno

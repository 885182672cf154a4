// Label layout: wrapping words into lines and choosing a font size that fits a box.
#include "editor/render/label_layout.h"

#include <algorithm>
#include <cmath>

namespace varno {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Byte offset of the character at position `count` (or the text's size).
std::size_t byteOffsetOf(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(text[i]))) continue;
    if (seen == count) return i;
    ++seen;
  }
  return text.size();
}

}  // namespace

std::size_t labelLength(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    if (!isContinuation(static_cast<unsigned char>(c))) ++n;
  }
  return n;
}

std::vector<std::string> wrapLabelWords(std::string_view text, std::size_t perLine, std::size_t maxLines) {
  perLine = std::max<std::size_t>(1, perLine);
  // The words (and pieces of long words) as views into the text, with their lengths.
  struct Word {
    std::string_view text;
    std::size_t length;
  };
  std::vector<Word> words;
  words.reserve(8);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    std::string_view word = text.substr(start, i - start);
    std::size_t length = labelLength(word);
    while (length > perLine) {
      std::size_t cut = byteOffsetOf(word, perLine);
      words.push_back({word.substr(0, cut), perLine});
      word.remove_prefix(cut);
      length -= perLine;
    }
    if (!word.empty()) words.push_back({word, length});
  }
  if (words.empty()) return {std::string()};

  // Greedy filling: a word joins the current line with one blank unless that makes the line
  // longer than perLine (a word always starts an empty line).
  std::vector<std::string> lines;
  lines.reserve(std::min(words.size(), maxLines + 1));
  std::string current;
  std::size_t currentLength = 0;
  for (const Word& word : words) {
    const std::size_t joined = current.empty() ? word.length : currentLength + 1 + word.length;
    if (joined > perLine && !current.empty()) {
      lines.push_back(std::move(current));
      current.assign(word.text);
      currentLength = word.length;
    } else {
      if (!current.empty()) current += ' ';
      current += word.text;
      currentLength = joined;
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));

  if (lines.size() <= maxLines) return lines;
  lines.resize(maxLines);
  if (!lines.empty() && labelLength(lines.back()) > 3) {
    std::size_t keep = perLine > 3 ? perLine - 3 : 1;
    std::string& last = lines.back();
    last = last.substr(0, byteOffsetOf(last, keep)) + "...";
  }
  return lines;
}

namespace {

// The number of characters of the longest word of the text.
std::size_t longestWordLength(std::string_view text) {
  std::size_t longest = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    longest = std::max(longest, labelLength(text.substr(start, i - start)));
  }
  return longest;
}

}  // namespace

FittedLabel fitLabelText(std::string_view text, double width, double height, const LabelFitOptions& options) {
  // A size at which a word would be cut in pieces does not fit: a smaller size that keeps
  // every word whole is tried first ("Approver", not "Approve" and "r").
  const std::size_t longestWord = longestWordLength(text);
  auto layout = [&](double size) {
    FittedLabel out;
    out.fontSize = size;
    double perLine = std::floor((width - 2 * options.inset) / (0.56 * size));
    out.charsPerLine = static_cast<std::size_t>(std::max(4.0, std::isfinite(perLine) ? perLine : 4.0));
    out.lines = wrapLabelWords(text, out.charsPerLine, options.maxLines);
    out.lineStep = std::ceil(1.18 * size);
    out.wordsWhole = longestWord <= out.charsPerLine;
    return out;
  };
  auto fits = [&](const FittedLabel& candidate) {
    bool fitsHeight = static_cast<double>(candidate.lines.size()) * candidate.lineStep <= height - options.inset;
    bool fitsWidth = std::all_of(candidate.lines.begin(), candidate.lines.end(), [&](const std::string& line) {
      return labelLength(line) <= candidate.charsPerLine;
    });
    return fitsHeight && fitsWidth && candidate.wordsWhole;
  };
  for (double size = options.startSize; size >= options.minSize; size -= 1) {
    FittedLabel candidate = layout(size);
    if (fits(candidate)) return candidate;
  }
  // Below the smallest size, a size that keeps every word whole still beats cut words
  // ("Employee", not "Empl" and "oyee").
  for (double size = options.minSize - 1; size >= kSmallestWholeWordSize; size -= 1) {
    FittedLabel candidate = layout(size);
    if (fits(candidate)) return candidate;
  }
  return layout(options.minSize);
}

}  // namespace varno

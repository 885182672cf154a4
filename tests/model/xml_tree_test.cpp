/*
 * Exercises parseXmlTree on small literals, a generated document and BPMN fixtures from disk. The
 * tree is a flat array of nodes in document order with the root at index 0, so the expected
 * indexes come from counting start tags. The later tests parse the same text with and without
 * namespace checking and compare the two trees through dump, which turns a tree into printable
 * text.
 */
#include "editor/model/xml_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace varno {
namespace {

// Matched against local names: the first test gets the text of a:text through this entry.
constexpr std::array<std::string_view, 1> kText = {"text"};

TEST(XmlTree, StoresEachNameOnceAndKeepsThemApart) {
  const XmlTree tree = parseXmlTree(
      R"(<a:root x="1"><a:item id="i1" x="2"/><b:item id="i2"><a:text> hi &amp; bye </a:text></b:item>)"
      R"(<a:item x="3" id="i3"/></a:root>)",
      kText);
  ASSERT_TRUE(tree.wellFormed);
  // The order is a:root 0, first a:item 1, b:item 2, a:text 3, last a:item 4. The next sibling of
  // node 2 is therefore 4, past its child 3.
  ASSERT_EQ(tree.nodes.size(), 5u);
  // Attribute names such as x and id are not counted here; the count covers element names only.
  EXPECT_EQ(tree.names.size(), 4u);  // a:root, a:item, b:item, a:text
  EXPECT_EQ(tree.nodes[1].nameId, tree.nodes[4].nameId);
  EXPECT_NE(tree.nodes[1].nameId, tree.nodes[2].nameId);
  EXPECT_EQ(tree.name(2), "b:item");
  EXPECT_EQ(tree.localName(2), "item");
  EXPECT_EQ(tree.localName(3), "text");
  // The entity is decoded and the spaces at both ends are dropped.
  EXPECT_EQ(tree.text(3), "hi & bye");
  EXPECT_EQ(tree.text(2), "");
  EXPECT_EQ(tree.attributeValue(0, "x"), "1");
  EXPECT_EQ(tree.attributeValue(4, "x"), "3");
  EXPECT_EQ(tree.attributeValue(4, "id"), "i3");
  EXPECT_EQ(tree.attributeValue(1, "y"), "");
  EXPECT_EQ(tree.nextSibling(2), 4u);
  EXPECT_EQ(tree.nodes[3].parent, 2u);
}

TEST(XmlTree, ManyDistinctNames) {
  std::string text = "<root>";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    text += "<e" + n + " a" + n + "=\"v" + n + "\" shared=\"s" + n + "\"/>";
  }
  text += "</root>";
  const XmlTree tree = parseXmlTree(text, kText);
  ASSERT_TRUE(tree.wellFormed);
  ASSERT_EQ(tree.nodes.size(), 301u);
  // 300 distinct element names plus root. The 300 distinct attribute names do not add to it.
  EXPECT_EQ(tree.names.size(), 301u);
  for (std::uint32_t i = 1; i <= 300; ++i) {
    // The root takes index 0, so node i carries the number i - 1: node 1 is e0.
    const std::string n = std::to_string(i - 1);
    SCOPED_TRACE(n);
    EXPECT_EQ(tree.name(i), "e" + n);
    EXPECT_EQ(tree.attributeValue(i, "a" + n), "v" + n);
    EXPECT_EQ(tree.attributeValue(i, "shared"), "s" + n);
  }
}

TEST(XmlTree, KeepsWhatWasReadBeforeAnError) {
  const XmlTree tree = parseXmlTree("<root><a k=\"1\"/><b><text>t</text><c></b></root>", kText);
  EXPECT_FALSE(tree.wellFormed);
  // The closing tag of b does not match the open c, yet c was already stored as node 4. The root's
  // end is 5, one past its last descendant, although its own closing tag was never accepted.
  ASSERT_EQ(tree.nodes.size(), 5u);
  EXPECT_EQ(tree.name(4), "c");
  EXPECT_EQ(tree.text(3), "t");
  EXPECT_EQ(tree.nodes[0].end, 5u);
}

// Everything a tree holds, one line per node: name, parent, extent, attributes in order,
// text and tail.
std::string dump(const XmlTree& tree) {
  std::ostringstream out;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const XmlNode& n = tree.nodes[i];
    // The source offset is part of the line, so two dumps are equal only if the nodes also start
    // at the same places. The root namespace is not printed and needs a check of its own.
    out << tree.name(i) << '|' << tree.localName(i) << " p" << n.parent << " e" << n.end << " @" << n.sourceOffset;
    for (std::uint32_t a = n.firstAttribute; a < n.lastAttribute; ++a)
      out << ' ' << tree.view(tree.attributes[a].name) << "=[" << tree.view(tree.attributes[a].value) << ']';
    out << " t[" << tree.text(i) << "] tail[" << tree.tail(i) << "]\n";
  }
  return out.str();
}

constexpr std::array<std::string_view, 2> kStructure = {"root", "item"};

TEST(XmlTree, CheckingNamespacesReadsTheSameTree) {
  // The text mixes a prefixed root, a default namespace, xml:lang without a declaration, an undone
  // default namespace and a prefix bound again further in.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<a:root id=\"R\" xmlns:a=\"urn:a\" name=\"n\" xmlns=\"urn:d\" xmlns:b=\"urn:\tb\">"
      "<a:item b:x=\"1\" xml:lang=\"vi\" id=\"i1\"><text> Tệp &amp; \r\n</text></a:item>"
      "<item xmlns=\"\" y=\"2\">lead<b:c>in</b:c>tail</item><a:item xmlns:a=\"urn:other\"/></a:root>";
  const XmlTree plain = parseXmlTree(text, kText, kStructure);
  const XmlTree checked = parseXmlTree(text, kText, kStructure, XmlNamespaces::checked);
  ASSERT_TRUE(plain.wellFormed);
  ASSERT_TRUE(checked.wellFormed);
  EXPECT_EQ(dump(checked), dump(plain));
  // The root is a:root, so its namespace is that of prefix a and not the default urn:d. A plain
  // parse leaves the field empty.
  EXPECT_EQ(checked.rootNamespace, "urn:a");
  // Declarations keep their place among the other attributes, and their values as written.
  EXPECT_EQ(checked.view(checked.attributes[1].name), "xmlns:a");
  // The tab inside the value survives; it is not turned into a space.
  EXPECT_EQ(checked.attributeValue(0, "xmlns:b"), "urn:\tb");
  EXPECT_EQ(plain.rootNamespace, "");
}

TEST(XmlTree, CheckingNamespacesStopsAtTheFirstNamespaceFault) {
  // Prefix b is never declared. The plain parse accepts it and stores four nodes, while the
  // checked parse stops before storing b:bad and never reaches later, which leaves r and a:ok.
  const std::string text = "<r xmlns:a=\"urn:a\"><a:ok/><b:bad/><later/></r>";
  const XmlTree plain = parseXmlTree(text, kText);
  const XmlTree checked = parseXmlTree(text, kText, {}, XmlNamespaces::checked);
  EXPECT_TRUE(plain.wellFormed);
  EXPECT_EQ(plain.nodes.size(), 4u);
  EXPECT_FALSE(checked.wellFormed);
  ASSERT_EQ(checked.nodes.size(), 2u);
  EXPECT_EQ(checked.name(1), "a:ok");
}

TEST(XmlTree, CheckingNamespacesReadsEveryFixtureAsThePlainParse) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(VARNO_SHARED_DIR) / "fixtures" / "miwg";
  // A missing folder skips the test, but a folder without .bpmn files fails it below, so the loop
  // can't pass by running over nothing.
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no BPMN fixtures at " << folder << " (shared folder absent)";
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".bpmn") files.push_back(entry.path());
  ASSERT_FALSE(files.empty());
  constexpr std::array<std::string_view, 3> kTexts = {"text", "documentation", "conditionExpression"};
  constexpr std::array<std::string_view, 4> kStructures = {"definitions", "process", "task", "BPMNShape"};
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    // Binary mode keeps line endings as they are in the file, so the parser sees the exact bytes.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const XmlTree plain = parseXmlTree(text.str(), kTexts, kStructures);
    const XmlTree checked = parseXmlTree(text.str(), kTexts, kStructures, XmlNamespaces::checked);
    // A fixture need not be well formed; the two parses only have to agree, also on what they
    // kept.
    EXPECT_EQ(checked.wellFormed, plain.wellFormed);
    EXPECT_EQ(dump(checked), dump(plain));
  }
}

}  // namespace
}  // namespace varno

#pragma once

#include "editor/model/xml_tree.h"

namespace varno {

// References to the document's own elements written as qualified names ("bpmn2:Task_1",
// "tns:Flow_2") become plain ids where the reader takes them: the attributes and texts that
// name elements, flows and shapes. A prefix counts as the document's own when it is bound to the
// BPMN model namespace or to the document's target namespace; a reference through any other
// prefix (an imported namespace) is left as written, as is every value without a prefix.
void resolveOwnReferences(XmlTree& tree);

}  // namespace varno

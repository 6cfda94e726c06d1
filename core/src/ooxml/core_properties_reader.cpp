// The core properties part (docProps/core.xml): the creator and the title.
#include "ooxml/read_context.hpp"

namespace velmora::ooxml::reader {

DocumentProperties readCoreProperties(Context& ctx, const std::string& part) {
  std::string text = ctx.readPart(part);
  pugi::xml_document doc;
  ctx.load(doc, text);
  pugi::xml_node root = doc.document_element();
  DocumentProperties props;
  props.creator = xmlread::child(root, "creator").child_value();
  props.title = xmlread::child(root, "title").child_value();
  return props;
}

}  // namespace velmora::ooxml::reader

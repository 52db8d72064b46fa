/* Saving a document indented. A databank holds millions of attributes, and libxml2's writer
 * spends most of its time in per-string buffer calls; the documents that goalgen builds (elements
 * and attributes only) are written here with the same bytes from one large buffer. Any other
 * document goes to libxml2's writer. */
#include <stdio.h>
#include <string.h>

#include <libxml/globals.h>
#include <libxml/tree.h>

#include "errorlib.h"
#include "goal_definition_internal.h"
#include "util.h"

namespace {

/* libxml2 indents by at most this many levels (60 columns of two spaces). */
const int max_indent_levels = 30;
const size_t buffer_size = 1 << 20;

struct writer {
  FILE *stream;
  char *data;
  size_t used;
  int failed;
};

void flush(writer *out)
{
  if (out->used && fwrite(out->data, 1, out->used, out->stream) != out->used)
    out->failed = 1;
  out->used = 0;
}

void put(writer *out, const char *text, size_t length)
{
  if (length > buffer_size - out->used) {
    flush(out);
    if (length > buffer_size) {
      if (fwrite(text, 1, length, out->stream) != length)
        out->failed = 1;
      return;
    }
  }
  memcpy(out->data + out->used, text, length);
  out->used += length;
}

void put_string(writer *out, const xmlChar *text)
{
  put(out, (const char *)text, strlen((const char *)text));
}

void put_indent(writer *out, int level)
{
  static const char spaces[] = "                                                            ";
  int levels = level > max_indent_levels ? max_indent_levels : level;
  put(out, spaces, 2 * (size_t)levels);
}

void put_name(writer *out, xmlNsPtr ns, const xmlChar *name)
{
  if (ns && ns->prefix) {
    put_string(out, ns->prefix);
    put(out, ":", 1);
  }
  put_string(out, name);
}

/* The escapes of libxml2's attribute writer for a document without encoding. Values with bytes
 * beyond ASCII take libxml2's own routine, which turns them into character references. */
void put_attribute_value(writer *out, xmlAttrPtr attribute, const xmlChar *value)
{
  const xmlChar *start = value;
  for (const xmlChar *c = value; *c; c++)
    if (*c >= 0x80) {
      xmlBufferPtr escaped = xmlBufferCreate();
      if (!escaped)
        errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
      xmlAttrSerializeTxtContent(escaped, attribute->doc, attribute, value);
      put(out, (const char *)xmlBufferContent(escaped), (size_t)xmlBufferLength(escaped));
      xmlBufferFree(escaped);
      return;
    }
  for (const xmlChar *c = value; *c; c++) {
    const char *escape;
    switch (*c) {
    case '<': escape = "&lt;"; break;
    case '>': escape = "&gt;"; break;
    case '&': escape = "&amp;"; break;
    case '"': escape = "&quot;"; break;
    case '\n': escape = "&#10;"; break;
    case '\r': escape = "&#13;"; break;
    case '\t': escape = "&#9;"; break;
    default: continue;
    }
    put(out, (const char *)start, (size_t)(c - start));
    put(out, escape, strlen(escape));
    start = c + 1;
  }
  put(out, (const char *)start, strlen((const char *)start));
}

void put_start_tag(writer *out, xmlNodePtr element)
{
  put(out, "<", 1);
  put_name(out, element->ns, element->name);
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
    if (ns->prefix && strcmp((const char *)ns->prefix, "xml") == 0)
      continue;
    put(out, " xmlns", 6);
    if (ns->prefix) {
      put(out, ":", 1);
      put_string(out, ns->prefix);
    }
    put(out, "=\"", 2);
    put_string(out, ns->href);
    put(out, "\"", 1);
  }
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
    put(out, " ", 1);
    put_name(out, attribute->ns, attribute->name);
    put(out, "=\"", 2);
    if (attribute->children)
      put_attribute_value(out, attribute, attribute->children->content);
    put(out, "\"", 1);
  }
}

int simple_element(xmlNodePtr element)
{
  if (element->type != XML_ELEMENT_NODE || !element->name)
    return 0;
  if (element->ns && element->ns->type != XML_NAMESPACE_DECL)
    return 0;
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next)
    if (ns->type != XML_NAMESPACE_DECL || !ns->href || strchr((const char *)ns->href, '"'))
      return 0;
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
    if (attribute->type != XML_ATTRIBUTE_NODE || !attribute->name)
      return 0;
    xmlNodePtr text = attribute->children;
    if (text && (text->type != XML_TEXT_NODE || text->next || !text->content))
      return 0;
  }
  return 1;
}

/* 1 when the document is written here: version 1.0, no encoding or standalone declaration, one
 * root element, and below it nothing but elements whose attributes hold plain text, under
 * libxml2's default indentation settings. */
int simple_document(xmlDocPtr document)
{
  if (!document || document->type != XML_DOCUMENT_NODE || document->encoding ||
      document->standalone == 0 || document->standalone == 1 || document->intSubset ||
      (document->version && strcmp((const char *)document->version, "1.0") != 0))
    return 0;
  if (!xmlIndentTreeOutput || xmlSaveNoEmptyTags || !xmlTreeIndentString ||
      strcmp(xmlTreeIndentString, "  ") != 0)
    return 0;
  xmlNodePtr root = document->children;
  if (!root || root->next || root->type != XML_ELEMENT_NODE)
    return 0;
  for (xmlNodePtr node = root; node;) {
    if (!simple_element(node))
      return 0;
    if (node->children) {
      node = node->children;
      continue;
    }
    while (node != root && !node->next)
      node = node->parent;
    node = node == root ? NULL : node->next;
  }
  return 1;
}

void put_document(writer *out, xmlDocPtr document)
{
  static const char declaration[] = "<?xml version=\"1.0\"?>\n";
  put(out, declaration, sizeof declaration - 1);
  xmlNodePtr root = document->children;
  int level = 0;
  for (xmlNodePtr node = root; node;) {
    put_indent(out, level);
    put_start_tag(out, node);
    if (node->children) {
      put(out, ">\n", 2);
      level++;
      node = node->children;
      continue;
    }
    put(out, "/>\n", 3);
    while (node != root && !node->next) {
      node = node->parent;
      level--;
      put_indent(out, level);
      put(out, "</", 2);
      put_name(out, node->ns, node->name);
      put(out, ">\n", 2);
    }
    node = node == root ? NULL : node->next;
  }
}

} // namespace

int gd_save_document(FILE *stream, xmlDocPtr document)
{
  if (!simple_document(document))
    return xmlDocFormatDump(stream, document, 1) < 0 ? -1 : 0;
  writer out = {stream, (char *)util_malloc(buffer_size), 0, 0};
  put_document(&out, document);
  flush(&out);
  util_free(out.data);
  return out.failed ? -1 : 0;
}

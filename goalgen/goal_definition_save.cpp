/* Saving a document indented. A databank holds millions of attributes, and libxml2's writer
 * spends most of its time in per-string buffer calls; the documents that goalgen builds (elements
 * and attributes only) are written here with the same bytes, a buffer at a time, and the
 * caller may write the big parts of one itself. Any other document goes to libxml2's writer. */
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
const size_t buffer_size = 1 << 18;

} // namespace

/* The next part of the text, and the stream it goes to. */
struct gd_out {
  char *data;
  size_t used;
  size_t capacity;
  FILE *stream;
  int failed;
};

namespace {

typedef gd_out writer;

void flush(writer *out)
{
  if (out->used && fwrite(out->data, 1, out->used, out->stream) != out->used)
    out->failed = 1;
  out->used = 0;
}

void put(writer *out, const char *text, size_t length)
{
  if (length > out->capacity - out->used) {
    flush(out);
    if (length > out->capacity) {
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

/* What libxml2's attribute writer does with a byte of a document without encoding: 0 copies it,
 * 1 escapes it, 2 (beyond ASCII) turns it into a character reference. */
struct byte_classes {
  unsigned char of[256];
  constexpr byte_classes() : of()
  {
    for (int c = 0x80; c < 256; c++)
      of[c] = 2;
    for (const char *p = "<>&\"\n\r\t"; *p != '\0'; p++)
      of[(unsigned char)*p] = 1;
  }
};

constexpr byte_classes attribute_bytes;

const char *escape_of(xmlChar c)
{
  switch (c) {
  case '<':
    return "&lt;";
  case '>':
    return "&gt;";
  case '&':
    return "&amp;";
  case '"':
    return "&quot;";
  case '\n':
    return "&#10;";
  case '\r':
    return "&#13;";
  default:
    return "&#9;";
  }
}

/* Values with bytes beyond ASCII take libxml2's own routine. */
void put_attribute_value(writer *out, xmlAttrPtr attribute, const xmlChar *value)
{
  const xmlChar *c = value;
  while (*c && !attribute_bytes.of[*c])
    c++;
  if (!*c) {
    put(out, (const char *)value, (size_t)(c - value));
    return;
  }
  for (const xmlChar *rest = c; *rest; rest++)
    if (attribute_bytes.of[*rest] == 2) {
      xmlBufferPtr escaped = xmlBufferCreate();
      if (!escaped)
        errorlib_exit(ERRORLIB_NOT_ENOUGH_MEMORY);
      xmlAttrSerializeTxtContent(escaped, attribute ? attribute->doc : NULL, attribute, value);
      put(out, (const char *)xmlBufferContent(escaped), (size_t)xmlBufferLength(escaped));
      xmlBufferFree(escaped);
      return;
    }
  const xmlChar *start = value;
  for (; *c; c++) {
    if (!attribute_bytes.of[*c])
      continue;
    const char *escape = escape_of(*c);
    put(out, (const char *)start, (size_t)(c - start));
    put(out, escape, strlen(escape));
    start = c + 1;
  }
  put(out, (const char *)start, (size_t)(c - start));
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

/* 1 when the document can be written here, as far as its own settings go: version 1.0, no
 * encoding or standalone declaration, one root element and libxml2's default indentation. */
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
  return root && !root->next && root->type == XML_ELEMENT_NODE;
}

/* 1 when every element is one with plain attributes, the subtrees of filled elements left
 * out. */
int simple_tree(xmlDocPtr document, gd_fill_fct fill)
{
  xmlNodePtr root = document->children;
  for (xmlNodePtr node = root; node;) {
    if (!simple_element(node))
      return 0;
    if (node->children && !(fill && node->_private)) {
      node = node->children;
      continue;
    }
    while (node != root && !node->next)
      node = node->parent;
    node = node == root ? NULL : node->next;
  }
  return 1;
}

/* Puts the whole document; with a fill function, the elements whose _private is set are the
 * fill function's to write. */
void put_document(writer *out, xmlDocPtr document, gd_fill_fct fill)
{
  static const char declaration[] = "<?xml version=\"1.0\"?>\n";
  put(out, declaration, sizeof declaration - 1);
  xmlNodePtr root = document->children;
  int level = 0;
  for (xmlNodePtr node = root; node;) {
    int filled = fill && node->_private;
    if (filled) {
      fill(out, node, level);
    } else {
      put_indent(out, level);
      put_start_tag(out, node);
      if (node->children) {
        put(out, ">\n", 2);
        level++;
        node = node->children;
        continue;
      }
      put(out, "/>\n", 3);
    }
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

/* Writes the document; -1 when a write failed. */
int save(FILE *stream, xmlDocPtr document, gd_fill_fct fill)
{
  writer out = {(char *)util_malloc(buffer_size), 0, buffer_size, stream, 0};
  put_document(&out, document, fill);
  flush(&out);
  util_free(out.data);
  return out.failed ? -1 : 0;
}

} // namespace

int gd_save_document(FILE *stream, xmlDocPtr document)
{
  if (simple_document(document) && simple_tree(document, NULL))
    return save(stream, document, NULL);
  return xmlDocFormatDump(stream, document, 1) < 0 ? -1 : 0;
}

int gd_save_filled_document(FILE *stream, xmlDocPtr document, gd_fill_fct fill)
{
  if (!simple_document(document) || !simple_tree(document, fill))
    errorlib_exit_printf(ERRORLIB_CONSISTENCY_ERROR, "the databank holds a node it cannot write\n");
  return save(stream, document, fill);
}

void gd_out_put(gd_out *out, const char *text) { put(out, text, strlen(text)); }

void gd_out_indent(gd_out *out, int level) { put_indent(out, level); }

void gd_out_attribute(gd_out *out, const char *name, const char *value)
{
  put(out, " ", 1);
  put(out, name, strlen(name));
  put(out, "=\"", 2);
  put_attribute_value(out, NULL, (const xmlChar *)value);
  put(out, "\"", 1);
}

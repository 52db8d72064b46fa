/* Formatting of XPath expressions. XPath 1.0 has no escape inside a string literal, so a value
 * formatted into a literal of the format ("[@uid='%s']") is re-quoted as a whole: with the other
 * quote character, or as concat() when it holds both. Everything outside literals is formatted
 * exactly as printf would. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mxx_xml.h"
#include "util.h"

namespace {

/* A growing C string; plain struct so that a throw through errorlib can cross it. */
struct text_buf {
  char *data;
  size_t len;
  size_t cap;
};

void buf_reserve(text_buf *b, size_t extra)
{
  if (b->len + extra + 1 <= b->cap)
    return;
  size_t cap = b->cap ? b->cap : 64;
  while (cap < b->len + extra + 1)
    cap *= 2;
  b->data = (char *)util_realloc(b->data, cap);
  b->cap = cap;
}

void buf_append(text_buf *b, const char *s, size_t n)
{
  buf_reserve(b, n);
  memcpy(b->data + b->len, s, n);
  b->len += n;
  b->data[b->len] = '\0';
}

void buf_append_str(text_buf *b, const char *s) { buf_append(b, s, strlen(s)); }

void buf_append_char(text_buf *b, char c) { buf_append(b, &c, 1); }

__attribute__((format(printf, 2, 3))) void buf_printf(text_buf *b, const char *conv_fmt, ...)
{
  va_list ap;
  va_start(ap, conv_fmt);
  va_list ap2;
  va_copy(ap2, ap);
  int n = vsnprintf(NULL, 0, conv_fmt, ap);
  va_end(ap);
  if (n > 0) {
    buf_reserve(b, (size_t)n);
    vsnprintf(b->data + b->len, (size_t)n + 1, conv_fmt, ap2);
    b->len += (size_t)n;
  }
  va_end(ap2);
}

/* Length of the conversion starting at the '%' at s (0 when it is not one we can take
 * apart: positional arguments fall back to plain formatting). */
size_t conversion_length(const char *s)
{
  size_t i = 1;
  while (s[i] && strchr("-+ #0'I", s[i]))
    i++;
  if (s[i] == '*')
    i++;
  else
    while (s[i] >= '0' && s[i] <= '9')
      i++;
  if (s[i] == '$')
    return 0;
  if (s[i] == '.') {
    i++;
    if (s[i] == '*')
      i++;
    else
      while (s[i] >= '0' && s[i] <= '9')
        i++;
  }
  while (s[i] && strchr("hlLqjzZt", s[i]))
    i++;
  if (!s[i] || !strchr("diouxXcspfFeEgGaA%", s[i]))
    return 0;
  return i + 1;
}

/* Whether a conversion of the format stands inside a quoted literal; -1 when the format cannot
 * be taken apart. */
int conversion_in_literal(const char *format)
{
  char quote = 0;
  int found = 0;
  for (const char *p = format; *p;) {
    if (*p == '%') {
      size_t n = conversion_length(p);
      if (n == 0)
        return -1;
      if (quote && p[n - 1] != '%')
        found = 1;
      p += n;
      continue;
    }
    if (quote == 0 && (*p == '\'' || *p == '"'))
      quote = *p;
    else if (*p == quote)
      quote = 0;
    p++;
  }
  return found;
}

/* Formats one conversion (length n at s) with the next arguments of *ap into out. */
void format_one(text_buf *out, const char *s, size_t n, va_list *ap)
{
  char conv_fmt[64];
  size_t k = 0;
  char conv = s[n - 1];
  if (conv == '%') {
    buf_append_char(out, '%');
    return;
  }
  /* Resolve '*' widths and precisions so that one value remains per call. */
  for (size_t i = 0; i < n && k < sizeof(conv_fmt) - 24; i++) {
    if (s[i] == '*') {
      int v = va_arg(*ap, int);
      k += (size_t)snprintf(conv_fmt + k, sizeof(conv_fmt) - k, "%d", v);
    } else {
      conv_fmt[k++] = s[i];
    }
  }
  conv_fmt[k] = '\0';
  const char *len = s + 1;
  while (!strchr("diouxXcspfFeEgGaA", *len) && !strchr("hlLqjzZt", *len))
    len++;
  int ll = 0; /* 1 h, 2 hh, 3 l, 4 ll, 5 j, 6 z, 7 t, 8 L */
  if (len[0] == 'h')
    ll = len[1] == 'h' ? 2 : 1;
  else if (len[0] == 'l')
    ll = len[1] == 'l' ? 4 : 3;
  else if (len[0] == 'q')
    ll = 4;
  else if (len[0] == 'j')
    ll = 5;
  else if (len[0] == 'z' || len[0] == 'Z')
    ll = 6;
  else if (len[0] == 't')
    ll = 7;
  else if (len[0] == 'L')
    ll = 8;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  switch (conv) {
  case 'd':
  case 'i':
    if (ll == 3)
      buf_printf(out, conv_fmt, va_arg(*ap, long));
    else if (ll == 4 || ll == 8)
      buf_printf(out, conv_fmt, va_arg(*ap, long long));
    else if (ll == 5)
      buf_printf(out, conv_fmt, va_arg(*ap, intmax_t));
    else if (ll == 6)
      buf_printf(out, conv_fmt, va_arg(*ap, ssize_t));
    else if (ll == 7)
      buf_printf(out, conv_fmt, va_arg(*ap, ptrdiff_t));
    else
      buf_printf(out, conv_fmt, va_arg(*ap, int));
    break;
  case 'o':
  case 'u':
  case 'x':
  case 'X':
    if (ll == 3)
      buf_printf(out, conv_fmt, va_arg(*ap, unsigned long));
    else if (ll == 4 || ll == 8)
      buf_printf(out, conv_fmt, va_arg(*ap, unsigned long long));
    else if (ll == 5)
      buf_printf(out, conv_fmt, va_arg(*ap, uintmax_t));
    else if (ll == 6)
      buf_printf(out, conv_fmt, va_arg(*ap, size_t));
    else if (ll == 7)
      buf_printf(out, conv_fmt, va_arg(*ap, ptrdiff_t));
    else
      buf_printf(out, conv_fmt, va_arg(*ap, unsigned int));
    break;
  case 'c':
    buf_printf(out, conv_fmt, va_arg(*ap, int));
    break;
  case 's':
    buf_printf(out, conv_fmt, va_arg(*ap, const char *));
    break;
  case 'p':
    buf_printf(out, conv_fmt, va_arg(*ap, void *));
    break;
  default: /* floating conversions */
    if (ll == 8)
      buf_printf(out, conv_fmt, va_arg(*ap, long double));
    else
      buf_printf(out, conv_fmt, va_arg(*ap, double));
    break;
  }
#pragma GCC diagnostic pop
}

/* Appends content as one XPath string literal. */
void append_literal(text_buf *out, const char *content)
{
  if (!strchr(content, '\'')) {
    buf_append_char(out, '\'');
    buf_append_str(out, content);
    buf_append_char(out, '\'');
    return;
  }
  if (!strchr(content, '"')) {
    buf_append_char(out, '"');
    buf_append_str(out, content);
    buf_append_char(out, '"');
    return;
  }
  buf_append_str(out, "concat(");
  int first = 1;
  const char *p = content;
  for (;;) {
    const char *q = strchr(p, '\'');
    size_t n = q ? (size_t)(q - p) : strlen(p);
    if (n) {
      if (!first)
        buf_append_char(out, ',');
      buf_append_char(out, '\'');
      buf_append(out, p, n);
      buf_append_char(out, '\'');
      first = 0;
    }
    if (!q)
      break;
    if (!first)
      buf_append_char(out, ',');
    buf_append_str(out, "\"'\"");
    first = 0;
    p = q + 1;
  }
  buf_append_char(out, ')');
}

} // namespace

char *mxx_xml_format_xpath(const char *format, va_list args)
{
  va_list ap;
  va_copy(ap, args);
  if (conversion_in_literal(format) != 1) {
    char *plain = NULL;
    util_vasprintf(&plain, format, ap);
    va_end(ap);
    return plain;
  }
  text_buf out = {NULL, 0, 0};
  text_buf lit = {NULL, 0, 0};
  buf_reserve(&out, strlen(format));
  char quote = 0;
  for (const char *p = format; *p;) {
    if (*p == '%') {
      size_t n = conversion_length(p);
      format_one(quote ? &lit : &out, p, n, &ap);
      p += n;
      continue;
    }
    if (quote == 0 && (*p == '\'' || *p == '"')) {
      quote = *p;
      lit.len = 0;
      buf_reserve(&lit, 0);
      lit.data[0] = '\0';
    } else if (*p == quote) {
      append_literal(&out, lit.data);
      quote = 0;
    } else {
      buf_append_char(quote ? &lit : &out, *p);
    }
    p++;
  }
  va_end(ap);
  if (quote) {
    /* An unterminated literal stays as written; the expression will not compile. */
    buf_append_char(&out, quote);
    if (lit.len)
      buf_append(&out, lit.data, lit.len);
  }
  util_free(lit.data);
  return out.data;
}

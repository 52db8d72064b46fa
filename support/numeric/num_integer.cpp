/* Big integers: schoolbook arithmetic on 32-bit limbs, Knuth's Algorithm D for long division. */
#include "num_integer.h"

#include <assert.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// 2^32. Used to test whether a 64-bit quotient estimate or a power still fits in one limb.
const uint64_t kLimbBase = 1ull << 32;

/* Scratch limbs: on the stack for small values, on the heap beyond. Cleared on release, as
 * owned values are, since it may hold copies of them. */
class Scratch {
public:
  // Both kinds of storage start zeroed: heap arrays by value-initialisation, the stack array by
  // memset. The schoolbook product in multiply accumulates into these zeros.
  explicit Scratch(size_t count)
      : heap_(count > kStack ? new uint32_t[count]() : nullptr), size_(count)
  {
    if (heap_ == nullptr) {
      memset(stack_, 0, sizeof stack_);
    }
  }
  // Clears size_ limbs of whichever storage data() returns, then frees the heap array if there is
  // one.
  ~Scratch()
  {
    memset(data(), 0, size_ * sizeof(uint32_t));
    delete[] heap_;
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  uint32_t *data() { return heap_ != nullptr ? heap_ : stack_; }

private:
  static const size_t kStack = 48;
  uint32_t stack_[kStack];
  uint32_t *heap_;
  size_t size_;
};

/* -1, 0, 1 comparing magnitudes a (an limbs) and b (bn limbs), both trimmed. */
int compare_magnitudes(const uint32_t *a, uint32_t an, const uint32_t *b, uint32_t bn)
{
  if (an != bn) {
    return an < bn ? -1 : 1;
  }
  // Equal lengths of trimmed values compare from the most significant limb down.
  for (uint32_t i = an; i-- > 0;) {
    if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  return 0;
}

/* r = a * limb over n limbs; returns the carry out of the top. r may be a. */
uint32_t multiply_by_limb(uint32_t *r, const uint32_t *a, uint32_t n, uint32_t limb)
{
  uint64_t carry = 0;
  for (uint32_t i = 0; i < n; i++) {
    // Cannot overflow, because (2^32 - 1)^2 + (2^32 - 1) < 2^64.
    uint64_t t = uint64_t(a[i]) * limb + carry;
    r[i] = uint32_t(t);
    carry = t >> 32;
  }
  return uint32_t(carry);
}

/* a /= limb over n limbs from the top; returns the remainder. */
uint32_t divide_by_limb(uint32_t *a, uint32_t n, uint32_t limb)
{
  uint64_t rest = 0;
  for (uint32_t i = n; i-- > 0;) {
    // rest is always below limb, so each partial quotient t / limb fits 32 bits.
    uint64_t t = (rest << 32) | a[i];
    a[i] = uint32_t(t / limb);
    rest = t % limb;
  }
  return uint32_t(rest);
}

uint32_t trimmed_length(const uint32_t *a, uint32_t n)
{
  while (n > 0 && a[n - 1] == 0) {
    n--;
  }
  return n;
}

// __builtin_clz of 0 is undefined, so a zero limb answers 32 explicitly.
int leading_zeros(uint32_t limb) { return limb == 0 ? 32 : __builtin_clz(limb); }

/* Knuth's Algorithm D (normalised by a shift): u has m limbs, v has n >= 2 limbs with a non-zero
 * top, m >= n. q receives m - n + 1 limbs, r n limbs. */
void long_divide(const uint32_t *u, uint32_t m, const uint32_t *v, uint32_t n, uint32_t *q,
                 uint32_t *r)
{
  // Both scratch buffers start zeroed. un has one limb more than u to hold the bits shifted out of
  // its top.
  Scratch vscratch(n);
  Scratch uscratch(m + 1);
  uint32_t *vn = vscratch.data();
  uint32_t *un = uscratch.data();
  // Shifting until the divisor's top limb has its high bit set keeps each quotient estimate at
  // most two above the true limb. The same shift s is applied to the dividend.
  int s = leading_zeros(v[n - 1]);
  for (uint32_t i = n - 1; i > 0; i--) {
    vn[i] = s == 0 ? v[i] : (v[i] << s) | (v[i - 1] >> (32 - s));
  }
  vn[0] = v[0] << s;
  // When s is 0 the extra top limb is 0; this case is separate because a 32-bit shift would be
  // undefined.
  un[m] = s == 0 ? 0 : u[m - 1] >> (32 - s);
  for (uint32_t i = m - 1; i > 0; i--) {
    un[i] = s == 0 ? u[i] : (u[i] << s) | (u[i - 1] >> (32 - s));
  }
  un[0] = u[0] << s;
  // Quotient limbs are produced from the top down. Each one divides the top two limbs of the
  // current window un[j .. j+n] by the divisor's top limb.
  for (uint32_t j = m - n + 1; j-- > 0;) {
    uint64_t top = (uint64_t(un[j + n]) << 32) | un[j + n - 1];
    uint64_t qhat = top / vn[n - 1];
    uint64_t rhat = top % vn[n - 1];
    // The second divisor limb corrects the estimate downward. Once rhat reaches 2^32 the test can
    // no longer hold, and breaking also keeps rhat << 32 from overflowing.
    while (qhat >= kLimbBase || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
      qhat--;
      rhat += vn[n - 1];
      if (rhat >= kLimbBase) {
        break;
      }
    }
    int64_t borrow = 0;
    int64_t t;
    for (uint32_t i = 0; i < n; i++) {
      uint64_t p = qhat * vn[i];
      t = int64_t(un[i + j]) - borrow - int64_t(p & 0xFFFFFFFFu);
      un[i + j] = uint32_t(t);
      // t >> 32 is the multiple of 2^32 that the low limb had to borrow (0, -1 or -2). Subtracting
      // it adds that borrow to the product's high half for the next limb.
      borrow = int64_t(p >> 32) - (t >> 32);
    }
    t = int64_t(un[j + n]) - borrow;
    un[j + n] = uint32_t(t);
    if (t < 0) {
      // The estimate was one too large: add the divisor back once.
      qhat--;
      uint64_t carry = 0;
      for (uint32_t i = 0; i < n; i++) {
        uint64_t sum = uint64_t(un[i + j]) + vn[i] + carry;
        un[i + j] = uint32_t(sum);
        carry = sum >> 32;
      }
      un[j + n] += uint32_t(carry);
    }
    q[j] = uint32_t(qhat);
  }
  // Undoes the normalising shift; un[n] holds the bits that moved above the remainder's top limb.
  for (uint32_t i = 0; i < n; i++) {
    r[i] = s == 0 ? un[i] : (un[i] >> s) | (un[i + 1] << (32 - s));
  }
}

/* Writes a 64-bit magnitude into two limbs; returns the used length. */
uint32_t split64(uint32_t *limbs, uint64_t magnitude)
{
  limbs[0] = uint32_t(magnitude);
  limbs[1] = uint32_t(magnitude >> 32);
  // The returned length is 0, 1 or 2, trimmed, so a zero magnitude has length 0.
  return magnitude == 0 ? 0 : (limbs[1] != 0 ? 2 : 1);
}

// Negation in unsigned arithmetic avoids signed overflow, so INT64_MIN gives 2^63.
uint64_t magnitude_of(int64_t value) { return value < 0 ? 0 - uint64_t(value) : uint64_t(value); }

int digit_value(char c)
{
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'Z') {
    return c - 'A' + 10;
  }
  // 99 exceeds every base from 2 to 36, so the scan stops at any character that is not a letter or
  // digit.
  return 99;
}

} // namespace

// Capacities are at least 6; above that, capacity + 2 is a multiple of 8. For example, needed 7
// gives 14 and needed 15 gives 22. num_capacity_for(14) is again 14, the fixed point check_storage
// tests.
uint32_t num_capacity_for(uint32_t needed)
{
  if (needed <= 6) {
    return 6;
  }
  return uint32_t(((uint64_t(needed) + 2 + 7) / 8) * 8 - 2);
}

/* ---- construction and storage ---- */

void NumInteger::check_storage() const
{
#ifndef NDEBUG
  // Capacity 0 marks borrowed storage (a view, or a moved-from value), limited to two limbs or
  // none.
  assert(capacity == 0 || capacity == num_capacity_for(capacity));
  assert(capacity == 0 ? length <= 2 : length <= capacity);
  assert(limbs != nullptr || (capacity == 0 && length == 0));
#endif
}

void NumInteger::check_invariant() const
{
#ifndef NDEBUG
  check_storage();
  assert(nonnegative == 0 || nonnegative == 1);
  assert(length == 0 || limbs[length - 1] != 0);
  assert(length != 0 || nonnegative == 1);
#endif
}

// Six zeroed limbs let store_int64 and store_uint64 write their two limbs without reserving.
NumInteger::NumInteger() : capacity(6), length(0), limbs(new uint32_t[6]()), nonnegative(1)
{
  check_invariant();
}

NumInteger::NumInteger(int value) : NumInteger()
{
  store_int64(value);
  check_invariant();
}

NumInteger::NumInteger(unsigned value) : NumInteger()
{
  store_uint64(value);
  check_invariant();
}

NumInteger::NumInteger(long value) : NumInteger()
{
  store_int64(value);
  check_invariant();
}

NumInteger::NumInteger(long long value) : NumInteger()
{
  store_int64(value);
  check_invariant();
}

NumInteger::NumInteger(unsigned long value) : NumInteger()
{
  store_uint64(value);
  check_invariant();
}

NumInteger::NumInteger(unsigned long long value) : NumInteger()
{
  store_uint64(value);
  check_invariant();
}

// The copy's capacity follows the source's length, not its capacity, so copying a shrunken value
// does not carry a large buffer along.
NumInteger::NumInteger(const NumInteger &other)
    : capacity(num_capacity_for(other.length)), length(other.length),
      limbs(new uint32_t[capacity]()), nonnegative(other.nonnegative)
{
  if (length != 0) {
    memcpy(limbs, other.limbs, length * sizeof(uint32_t));
  }
  check_invariant();
}

// The source becomes a zero with capacity 0 and null limbs. Its next assign_int64 or assign_uint64
// reserves owned storage first.
NumInteger::NumInteger(NumInteger &&other) noexcept
    : capacity(other.capacity), length(other.length), limbs(other.limbs),
      nonnegative(other.nonnegative)
{
  other.capacity = 0;
  other.length = 0;
  other.limbs = nullptr;
  other.nonnegative = 1;
  check_invariant();
  other.check_invariant();
}

NumInteger::NumInteger(const char *text, uint32_t base) : NumInteger()
{
  scan_text(text, base);
  check_invariant();
}

// Only owned storage is cleared and freed; a borrowed array belongs to the caller.
NumInteger::~NumInteger()
{
  if (capacity != 0) {
    memset(limbs, 0, capacity * sizeof(uint32_t));
    delete[] limbs;
  }
}

NumInteger &NumInteger::operator=(NumInteger &&other) noexcept
{
  if (this == &other) {
    return *this;
  }
  if (capacity == 0) {
    // Nothing of ours to release or to keep: take over as the move constructor does.
    capacity = other.capacity;
    length = other.length;
    limbs = other.limbs;
    nonnegative = other.nonnegative;
    other.capacity = 0;
    other.length = 0;
    other.limbs = nullptr;
    other.nonnegative = 1;
  } else if (other.capacity != 0) {
    // Swapping hands our old buffer to other, whose destructor clears and frees it.
    std::swap(capacity, other.capacity);
    std::swap(length, other.length);
    std::swap(limbs, other.limbs);
    std::swap(nonnegative, other.nonnegative);
  } else {
    // Borrowed limbs are at most two and owned ones at least six: assign cannot allocate.
    assign(other);
  }
  check_invariant();
  other.check_invariant();
  return *this;
}

// Zero always comes out non-negative, whatever is_nonnegative says, so there is no negative zero.
NumInteger::NumInteger(uint32_t *storage, uint64_t magnitude, bool is_nonnegative)
    : capacity(0), length(split64(storage, magnitude)), limbs(storage),
      nonnegative((is_nonnegative || length == 0) ? 1 : 0)
{
  check_invariant();
}

// The result points into storage and never owns it. The wrappers below use it only while their
// local two-limb array lives.
NumInteger NumInteger::view(uint32_t storage[2], uint64_t magnitude, bool nonnegative)
{
  return NumInteger(storage, magnitude, nonnegative);
}

// A borrowed value always gets owned storage, even for two limbs or fewer. Growth keeps the first
// length limbs, so callers that discard the contents set length to 0 first.
void NumInteger::reserve(uint64_t needed)
{
  if (capacity != 0 && capacity >= needed) {
    return;
  }
  if (needed > kNumMaxLimbs) {
    // The limb count would not fit the 32-bit fields: fail as the allocator does.
    throw std::bad_alloc();
  }
  uint32_t grown = num_capacity_for(uint32_t(needed));
  uint32_t *fresh = new uint32_t[grown]();
  if (length != 0) {
    memcpy(fresh, limbs, length * sizeof(uint32_t));
  }
  if (capacity != 0) {
    delete[] limbs;
  }
  limbs = fresh;
  capacity = grown;
  // Callers reserve in the middle of operations: only the storage is whole here.
  check_storage();
}

void NumInteger::trim()
{
  length = trimmed_length(limbs, length);
  if (length == 0) {
    nonnegative = 1;
  }
  check_invariant();
}

NumInteger &NumInteger::assign(const NumInteger &other)
{
  if (this == &other) {
    return *this;
  }
  reserve(other.length);
  if (other.length != 0) {
    memmove(limbs, other.limbs, other.length * sizeof(uint32_t));
  }
  length = other.length;
  nonnegative = other.nonnegative;
  check_invariant();
  return *this;
}

NumInteger &NumInteger::assign_int64(int64_t value)
{
  // Capacity below 2 means borrowed or moved-from storage. With length 0 first, reserve copies
  // nothing and supplies the two limbs store_int64 writes.
  if (capacity < 2) {
    length = 0;
    reserve(6);
  }
  store_int64(value);
  check_invariant();
  return *this;
}

NumInteger &NumInteger::assign_uint64(uint64_t value)
{
  if (capacity < 2) {
    length = 0;
    reserve(6);
  }
  store_uint64(value);
  check_invariant();
  return *this;
}

void NumInteger::store_int64(int64_t value)
{
  length = split64(limbs, magnitude_of(value));
  nonnegative = value >= 0 ? 1 : 0;
}

void NumInteger::store_uint64(uint64_t value)
{
  length = split64(limbs, value);
  nonnegative = 1;
}

/* ---- text ---- */

const char *NumInteger::scan_digits(const char *text, uint32_t base)
{
  while (*text != '\0') {
    uint32_t digit = uint32_t(digit_value(*text));
    if (digit >= base) {
      break;
    }
    // Horner's step: value = value * base + digit, carried through every limb. A carry left over
    // at the top adds one limb.
    uint32_t carry = digit;
    for (uint32_t i = 0; i < length; i++) {
      uint64_t t = uint64_t(limbs[i]) * base + carry;
      limbs[i] = uint32_t(t);
      carry = uint32_t(t >> 32);
    }
    if (carry != 0) {
      reserve(length + 1);
      limbs[length++] = carry;
    }
    text++;
  }
  trim();
  return text;
}

const char *NumInteger::scan_decimal(const char *text) { return scan_text(text, 10); }

const char *NumInteger::scan_text(const char *text, uint32_t base)
{
  // Only a '-' sets the sign; nothing resets it, so callers start from a fresh zero. A lone "-"
  // trims back to a non-negative zero.
  if (*text == '-') {
    nonnegative = 0;
    text++;
  } else if (*text == '+') {
    text++;
  }
  return scan_digits(text, base);
}

void NumInteger::digit_estimate(uint32_t base, uint32_t *quotient, uint32_t *remainder) const
{
  // bits becomes floor(log2 base), for example 3 for base 10, so every digit carries at least that
  // many bits.
  uint32_t bits = 1;
  while (bits < 31 && (2u << bits) <= base) {
    bits++;
  }
  // c / bits bounds the digit count. For example, one limb in base 10 gives c = 34 and quotient
  // 11, while 2^32 - 1 has 10 digits.
  uint32_t c = bits + 32 * length - 1;
  *quotient = c / bits;
  *remainder = c % bits;
}

char *NumInteger::write_digits(char *buffer, size_t size, uint32_t base) const
{
  // Digits are written backwards from the end of buffer. The result points inside buffer, or is
  // null for a bad base or a buffer too small.
  if (size <= 1 || base < 2 || base > 36) {
    return nullptr;
  }
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char *pos = buffer + size - 1;
  *pos = '\0';
  if (length == 0) {
    *--pos = '0';
    return pos;
  }
  // Divide by the largest power of base that fits a limb: one long division per chunk.
  uint32_t chunk = base;
  // The largest power of base below 2^32: 10^9 (9 digits) for base 10, 16^7 (7 digits) for base
  // 16.
  uint32_t per_chunk = 1;
  while (uint64_t(chunk) * base < kLimbBase) {
    chunk *= base;
    per_chunk++;
  }
  Scratch scratch(length);
  uint32_t *work = scratch.data();
  memcpy(work, limbs, length * sizeof(uint32_t));
  uint32_t n = length;
  while (n != 0) {
    uint32_t rest = divide_by_limb(work, n, chunk);
    n = trimmed_length(work, n);
    // Lower chunks write all per_chunk digits, zeros included. The top chunk stops once both the
    // quotient and rest are 0, so there are no leading zeros.
    for (uint32_t k = 0; k < per_chunk && (n != 0 || rest != 0); k++) {
      if (pos == buffer) {
        return nullptr;
      }
      *--pos = kDigits[rest % base];
      rest /= base;
    }
  }
  if (nonnegative == 0) {
    if (pos == buffer) {
      return nullptr;
    }
    *--pos = '-';
  }
  return pos;
}

int NumInteger::to_bytes(uint8_t *buffer, size_t n) const
{
  // Big-endian magnitude, zero-padded in front; the sign is not written. For example, 0x1234 into
  // 4 bytes gives 00 00 12 34. A value too wide leaves the buffer cleared and returns 0.
  memset(buffer, 0, n);
  size_t needed = (bit_length() + 7) / 8;
  if (needed > n) {
    return 0;
  }
  for (size_t k = 0; k < needed; k++) {
    buffer[n - 1 - k] = uint8_t(limbs[k / 4] >> (8 * (k % 4)));
  }
  return 1;
}

void NumInteger::from_bytes(const uint8_t *bytes, size_t n)
{
  // Leading zero bytes are skipped so that needed counts only significant limbs; trim removes any
  // that remain.
  while (n > 0 && *bytes == 0) {
    bytes++;
    n--;
  }
  uint64_t needed = (uint64_t(n) + 3) / 4;
  length = 0;
  reserve(needed);
  memset(limbs, 0, needed * sizeof(uint32_t));
  for (size_t k = 0; k < n; k++) {
    limbs[k / 4] |= uint32_t(bytes[n - 1 - k]) << (8 * (k % 4));
  }
  length = uint32_t(needed);
  trim();
}

/* ---- conversions and comparison ---- */

bool NumInteger::fits_int64() const
{
  if (length < 2) {
    return true;
  }
  if (length > 2) {
    return false;
  }
  // Two limbs fit below 2^63, or at exactly 2^63 when negative, since that is INT64_MIN.
  return limbs[1] < 0x80000000u || (nonnegative == 0 && limbs[1] == 0x80000000u && limbs[0] == 0);
}

uint64_t NumInteger::low_uint64() const
{
  uint64_t low = length > 0 ? limbs[0] : 0;
  if (length > 1) {
    low |= uint64_t(limbs[1]) << 32;
  }
  return low;
}

int64_t NumInteger::to_int64() const
{
  uint64_t low = low_uint64();
  // Negation is on the unsigned low 64 bits, so a wider value wraps. For example, 2^64 + 5 gives
  // 5.
  return int64_t(nonnegative != 0 ? low : 0 - low);
}

uint64_t NumInteger::bit_length() const
{
  if (length == 0) {
    return 0;
  }
  // For example, one limb holding 5 has 29 leading zeros, so its bit length is 3.
  return 32ull * length - uint64_t(leading_zeros(limbs[length - 1]));
}

int NumInteger::compare_uint64(uint64_t other) const
{
  // Comparing against a view on a local array needs no allocation.
  uint32_t storage[2];
  return compare(view(storage, other, true));
}

int NumInteger::compare_int64(int64_t other) const
{
  uint32_t storage[2];
  return compare(view(storage, magnitude_of(other), other >= 0));
}

int NumInteger::compare(const NumInteger &other) const
{
  // Different signs decide at once. Zero is always non-negative, so two zeros compare equal.
  if (nonnegative != other.nonnegative) {
    return nonnegative != 0 ? 1 : -1;
  }
  int order = compare_magnitudes(limbs, length, other.limbs, other.length);
  return nonnegative != 0 ? order : -order;
}

/* ---- arithmetic ---- */

void NumInteger::add_signed(const NumInteger &operand, bool operand_nonnegative)
{
  // An operand that is this very value would be overwritten while being read, so a copy is added
  // instead.
  if (&operand == this) {
    NumInteger copy(operand);
    add_signed(copy, operand_nonnegative);
    return;
  }
  uint32_t n = std::max(length, operand.length);
  // Equal signs add magnitudes, keeping one extra limb for the final carry. Different signs
  // subtract the smaller magnitude from the larger and take the larger one's sign.
  if ((nonnegative != 0) == operand_nonnegative) {
    reserve(uint64_t(n) + 1);
    uint64_t carry = 0;
    for (uint32_t i = 0; i < n; i++) {
      uint64_t sum =
          carry + (i < length ? limbs[i] : 0) + (i < operand.length ? operand.limbs[i] : 0);
      limbs[i] = uint32_t(sum);
      carry = sum >> 32;
    }
    limbs[n] = uint32_t(carry);
    length = n + 1;
  } else {
    reserve(n);
    // Equal magnitudes count as own_larger. The result is then 0, and trim resets its sign.
    bool own_larger = compare_magnitudes(limbs, length, operand.limbs, operand.length) >= 0;
    int64_t borrow = 0;
    for (uint32_t i = 0; i < n; i++) {
      int64_t a = i < length ? limbs[i] : 0;
      int64_t b = i < operand.length ? operand.limbs[i] : 0;
      int64_t diff = own_larger ? a - b - borrow : b - a - borrow;
      borrow = diff < 0 ? 1 : 0;
      // A borrow adds 2^32 to bring the limb back into 0 to 2^32 - 1.
      limbs[i] = uint32_t(diff + (borrow << 32));
    }
    length = n;
    if (!own_larger) {
      nonnegative = operand_nonnegative ? 1 : 0;
    }
  }
  trim();
}

NumInteger &NumInteger::add(int64_t operand)
{
  uint32_t storage[2];
  add_signed(view(storage, magnitude_of(operand), true), operand >= 0);
  return *this;
}

NumInteger &NumInteger::add(uint64_t operand)
{
  uint32_t storage[2];
  add_signed(view(storage, operand, true), true);
  return *this;
}

NumInteger &NumInteger::add(const NumInteger &operand)
{
  add_signed(operand, operand.nonnegative != 0);
  return *this;
}

NumInteger &NumInteger::subtract(int64_t operand)
{
  uint32_t storage[2];
  // Subtracting v adds |v| with the opposite sign: an add for v <= 0, a subtraction for v > 0.
  add_signed(view(storage, magnitude_of(operand), true), operand < 0 || operand == 0);
  return *this;
}

NumInteger &NumInteger::subtract(uint64_t operand)
{
  uint32_t storage[2];
  // Only a zero operand is passed as positive; any other magnitude is subtracted.
  add_signed(view(storage, operand, true), operand == 0);
  return *this;
}

NumInteger &NumInteger::subtract(const NumInteger &operand)
{
  // A zero operand is added as a positive zero, so it cannot meet the opposite-sign path with a
  // negative sign.
  add_signed(operand, operand.nonnegative == 0 || operand.length == 0);
  return *this;
}

NumInteger &NumInteger::multiply(int64_t operand)
{
  uint32_t storage[2];
  return multiply(view(storage, magnitude_of(operand), operand >= 0));
}

NumInteger &NumInteger::multiply(uint64_t operand)
{
  uint32_t storage[2];
  return multiply(view(storage, operand, true));
}

NumInteger &NumInteger::multiply(const NumInteger &operand)
{
  // The sign is fixed before any limbs change, because the operand may be this value.
  bool product_nonnegative = (nonnegative != 0) == (operand.nonnegative != 0);
  if (length == 0 || operand.length == 0) {
    length = 0;
    nonnegative = 1;
    check_invariant();
    return *this;
  }
  if (operand.length == 1) {
    // multiply_by_limb allows r to be a, so a one-limb operand multiplies in place.
    uint32_t carry = multiply_by_limb(limbs, limbs, length, operand.limbs[0]);
    if (carry != 0) {
      reserve(length + 1);
      limbs[length++] = carry;
    }
  } else if (length == 1) {
    // The limb is copied out because limbs[0] is overwritten at the first step while the operand's
    // limbs are read.
    uint32_t limb = limbs[0];
    reserve(uint64_t(operand.length) + 1);
    uint32_t carry = multiply_by_limb(limbs, operand.limbs, operand.length, limb);
    length = operand.length;
    if (carry != 0) {
      limbs[length++] = carry;
    }
  } else {
    // The product is built in zeroed scratch and copied back at the end, because both factors,
    // possibly the same object, are read until then.
    const NumInteger &shorter = length <= operand.length ? *this : operand;
    const NumInteger &longer = length <= operand.length ? operand : *this;
    reserve(uint64_t(length) + operand.length);
    uint32_t n = length + operand.length;
    Scratch scratch(n);
    uint32_t *product = scratch.data();
    for (uint32_t i = 0; i < shorter.length; i++) {
      uint64_t carry = 0;
      uint64_t limb = shorter.limbs[i];
      for (uint32_t j = 0; j < longer.length; j++) {
        uint64_t t = limb * longer.limbs[j] + product[i + j] + carry;
        product[i + j] = uint32_t(t);
        carry = t >> 32;
      }
      product[i + longer.length] = uint32_t(carry);
    }
    memcpy(limbs, product, n * sizeof(uint32_t));
    length = n;
  }
  nonnegative = product_nonnegative ? 1 : 0;
  trim();
  return *this;
}

NumInteger &NumInteger::negate()
{
  // Zero keeps its non-negative sign.
  if (length != 0) {
    nonnegative = nonnegative != 0 ? 0 : 1;
  }
  check_invariant();
  return *this;
}

void NumInteger::divide_general(const NumInteger &divisor, NumInteger *quotient,
                                NumInteger *remainder) const
{
  // Division by zero prints to stderr and leaves quotient and remainder untouched.
  if (divisor.length == 0) {
    fprintf(stderr, "%s\n", "Division by zero.");
    return;
  }
  bool dividend_nonnegative = nonnegative != 0;
  // Truncated division: the quotient's sign comes from both signs, the remainder's from the
  // dividend. For example, -7 / 2 gives -3 remainder -1.
  bool quotient_nonnegative = (nonnegative != 0) == (divisor.nonnegative != 0);
  int order = compare_magnitudes(limbs, length, divisor.limbs, divisor.length);
  if (order < 0) {
    if (remainder != nullptr) {
      remainder->assign(*this);
    }
    if (quotient != nullptr) {
      quotient->assign_uint64(0);
    }
    return;
  }
  if (order == 0) {
    if (quotient != nullptr) {
      quotient->assign_int64(quotient_nonnegative ? 1 : -1);
    }
    if (remainder != nullptr) {
      remainder->assign_uint64(0);
    }
    return;
  }
  uint32_t m = length;
  uint32_t n = divisor.length;
  Scratch qscratch(m + 1);
  Scratch rscratch(n + 1);
  uint32_t *q = qscratch.data();
  uint32_t *r = rscratch.data();
  // order > 0 here, so n <= m. A dividend of two limbs or fewer lets both fit in 64 bits.
  if (m <= 2) {
    uint64_t a = low_uint64();
    uint64_t b = divisor.low_uint64();
    split64(q, a / b);
    split64(r, a % b);
  } else if (n == 1) {
    memcpy(q, limbs, m * sizeof(uint32_t));
    r[0] = divide_by_limb(q, m, divisor.limbs[0]);
  } else {
    long_divide(limbs, m, divisor.limbs, n, q, r);
  }
  // The results are complete before either target, which may alias an operand, is written.
  if (quotient != nullptr) {
    uint32_t qn = trimmed_length(q, m);
    // Length 0 before reserve, so the old contents are not copied. The scratch limbs past the
    // written quotient are zero and trim away.
    quotient->length = 0;
    quotient->reserve(qn);
    memcpy(quotient->limbs, q, qn * sizeof(uint32_t));
    quotient->length = qn;
    quotient->nonnegative = quotient_nonnegative ? 1 : 0;
    quotient->trim();
  }
  if (remainder != nullptr) {
    uint32_t rn = trimmed_length(r, n);
    remainder->length = 0;
    remainder->reserve(rn);
    memcpy(remainder->limbs, r, rn * sizeof(uint32_t));
    remainder->length = rn;
    remainder->nonnegative = dividend_nonnegative ? 1 : 0;
    remainder->trim();
  }
}

NumInteger &NumInteger::divide(int64_t divisor)
{
  uint32_t storage[2];
  // this is the quotient target; divide_general reads it completely before writing.
  divide_general(view(storage, magnitude_of(divisor), divisor >= 0), this, nullptr);
  return *this;
}

NumInteger &NumInteger::divide(uint64_t divisor)
{
  uint32_t storage[2];
  divide_general(view(storage, divisor, true), this, nullptr);
  return *this;
}

NumInteger &NumInteger::divide(const NumInteger &divisor)
{
  divide_general(divisor, this, nullptr);
  return *this;
}

NumInteger &NumInteger::remainder(int64_t divisor)
{
  uint32_t storage[2];
  divide_general(view(storage, magnitude_of(divisor), divisor >= 0), nullptr, this);
  return *this;
}

NumInteger &NumInteger::remainder(uint64_t divisor)
{
  uint32_t storage[2];
  divide_general(view(storage, divisor, true), nullptr, this);
  return *this;
}

NumInteger &NumInteger::remainder(const NumInteger &divisor)
{
  divide_general(divisor, nullptr, this);
  return *this;
}

void NumInteger::divide_with_remainder(const NumInteger &divisor, NumInteger &quotient,
                                       NumInteger &remainder) const
{
  divide_general(divisor, &quotient, &remainder);
}

/* ---- free functions ---- */

NumInteger num_power(const NumInteger &base, int64_t exponent)
{
  // The powers of 1, -1 and 0 are known without multiplying, whatever the exponent.
  if (base.length == 1 && base.limbs[0] == 1) {
    return NumInteger(base.is_negative() && (exponent & 1) != 0 ? -1 : 1);
  }
  // A negative exponent gives 0, except for bases 1 and -1. Exponent 0 gives 1, including 0^0.
  if (exponent < 0 || (base.is_zero() && exponent > 0)) {
    return NumInteger();
  }
  uint64_t base_bits = base.bit_length();
  if (base_bits > 1 && uint64_t(exponent) > kNumMaxLimbs * 32 / (base_bits - 1)) {
    // The power has at least (base_bits - 1) * exponent bits: more than a value holds. Fail as
    // the allocator would, without first multiplying for hours.
    throw std::bad_alloc();
  }
  NumInteger result(1);
  if (exponent > 0 && base.length == 1 && base.limbs[0] > 1) {
    // A one-limb base: multiply by the largest power of it that still fits a limb, so that
    // the powers of 5 and 10 of the decimal conversions take a few dozen steps, not thousands.
    uint64_t limb = base.limbs[0];
    // For example, base 5 gives chunk 5^13 with per_chunk 13, so 5^100 is 7 chunk multiplications
    // and 9 single ones.
    uint64_t chunk = limb;
    int64_t per_chunk = 1;
    while (chunk * limb < kLimbBase) {
      chunk *= limb;
      per_chunk++;
    }
    for (int64_t i = 0; i < exponent / per_chunk; i++) {
      result.multiply(chunk);
    }
    for (int64_t i = 0; i < exponent % per_chunk; i++) {
      result.multiply(limb);
    }
    if (base.is_negative() && (exponent & 1) != 0) {
      result.negate();
    }
  } else if (exponent > 0) {
    result.assign(base);
    for (int64_t i = 1; i < exponent; i++) {
      result.multiply(base);
    }
  }
  return result;
}

uint64_t num_size_count(const NumInteger &count)
{
  // Counts above INT64_MAX are sizes no value could reach, so they fail like the allocator.
  if (count.compare_uint64(uint64_t(INT64_MAX)) > 0) {
    throw std::bad_alloc();
  }
  return count.low_uint64();
}

NumInteger num_shift_left(const NumInteger &value, uint64_t count)
{
  NumInteger result;
  if (value.length == 0) {
    return result;
  }
  // Sizes in 64 bits: a count too large for any value ends in reserve's bad_alloc.
  result.reserve(uint64_t(value.length) + count / 32 + 1);
  // For example, count 37 is one whole limb plus 5 bits.
  uint32_t whole = uint32_t(count / 32);
  int bits = int(count % 32);
  uint32_t n = value.length + whole + 1;
  memset(result.limbs, 0, n * sizeof(uint32_t));
  for (uint32_t i = 0; i < value.length; i++) {
    uint64_t part = uint64_t(value.limbs[i]) << bits;
    // The lower half is OR-ed into a limb whose upper bits the previous source limb already set;
    // the upper half starts the next limb.
    result.limbs[i + whole] |= uint32_t(part);
    result.limbs[i + whole + 1] = uint32_t(part >> 32);
  }
  result.length = n;
  result.nonnegative = value.nonnegative;
  result.trim();
  return result;
}

NumInteger num_shift_right(const NumInteger &value, uint64_t count)
{
  NumInteger result;
  // Negative values are shifted toward minus infinity. For example, -5 shifted by 1: 5 >> 1 = 2, a
  // set bit is lost, so the result is -3.
  uint64_t whole = count / 32;
  int bits = int(count % 32);
  bool lost = false;
  if (whole < value.length) {
    uint32_t n = value.length - uint32_t(whole);
    result.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
      uint64_t pair = value.limbs[i + whole];
      if (i + whole + 1 < value.length) {
        pair |= uint64_t(value.limbs[i + whole + 1]) << 32;
      }
      result.limbs[i] = uint32_t(pair >> bits);
    }
    result.length = n;
    // The bits cut from the lowest kept source limb; whole limbs dropped below it are checked
    // next.
    lost = bits != 0 && (value.limbs[whole] & ((1u << bits) - 1)) != 0;
  }
  for (uint64_t i = 0; !lost && i < whole && i < value.length; i++) {
    lost = value.limbs[i] != 0;
  }
  result.trim();
  if (value.is_negative()) {
    // Toward minus infinity: a negative value that lost bits moves one further down.
    if (lost) {
      result.add(uint64_t(1));
    }
    result.negate();
  }
  return result;
}

void num_min_into(NumInteger &target, const NumInteger &other)
{
  // Only a strictly smaller value replaces the target, so equal values leave it as is.
  if (other.compare(target) < 0) {
    target.assign(other);
  }
}

void num_max_into(NumInteger &target, const NumInteger &other)
{
  if (other.compare(target) > 0) {
    target.assign(other);
  }
}

NumInteger num_decimal_digits(const NumInteger &value)
{
  // Zero counts as 0 digits, not 1.
  if (value.length == 0) {
    return NumInteger(0);
  }
  std::string text = num_integer_to_text(value, 10);
  return NumInteger(uint64_t(text.size() - (value.is_negative() ? 1 : 0)));
}

NumInteger num_ceil_log2(const NumInteger &value)
{
  // Values of 2 or less, zero and negatives included, give 1. Otherwise the result is the bit
  // length of v - 1: 5 gives 3, 8 gives 3 and 9 gives 4.
  if (value.compare_uint64(2) <= 0) {
    return NumInteger(1);
  }
  NumInteger below(value);
  below.subtract(uint64_t(1));
  return NumInteger(below.bit_length());
}

std::string num_integer_to_text(const NumInteger &value, uint32_t base)
{
  uint32_t digits = 0;
  uint32_t rest = 0;
  value.digit_estimate(base, &digits, &rest);
  // Two extra bytes cover the sign and the terminator. write_digits fails only for a base outside
  // 2 to 36, and then the result is "".
  std::vector<char> buffer(size_t(digits) + 2);
  const char *text = value.write_digits(buffer.data(), buffer.size(), base);
  return text != nullptr ? std::string(text) : std::string();
}

void num_write_integer(FILE *stream, const NumInteger &value)
{
  fputs(num_integer_to_text(value, 10).c_str(), stream);
}

NumInteger num_integer_from_text(std::string_view text, uint32_t base)
{
  // Only letters, digits and a leading '-' pass; anything else, '+' and blanks included, gives 0.
  // A letter too large for the base ends the scan there, so "12z" in base 10 gives 12.
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && !(i == 0 && c == '-')) {
      return NumInteger();
    }
  }
  return NumInteger(std::string(text).c_str(), base);
}

std::string num_integer_to_binary(const NumInteger &value, uint32_t width)
{
  if (width == 0) {
    return std::string();
  }
  NumInteger magnitude(value);
  // For example, -3 at width 4: 3 - 1 = 2 is "10", padded to "0010" and inverted to "1101", which
  // is 16 - 3. Values wider than width keep their low width bits.
  if (value.is_negative()) {
    // Two's complement of -v inverts the bits of v - 1.
    magnitude.negate();
    magnitude.subtract(uint64_t(1));
  }
  std::string bits = num_integer_to_text(magnitude, 2);
  if (bits.size() < width) {
    bits.insert(0, width - bits.size(), '0');
  } else if (bits.size() > width) {
    bits.erase(0, bits.size() - width);
  }
  if (value.is_negative()) {
    for (char &c : bits) {
      c = c == '0' ? '1' : '0';
    }
  }
  return bits;
}

NumInteger num_binary_to_integer(std::string_view text, bool is_signed)
{
  NumInteger result;
  for (char c : text) {
    if (c != '0' && c != '1') {
      return NumInteger();
    }
  }
  if (text.empty()) {
    return result;
  }
  result.scan_digits(std::string(text).c_str(), 2);
  // A leading 1 in a signed pattern stands for minus 2^length. For example, "1101" gives 13 - 16 =
  // -3.
  if (is_signed && text[0] == '1') {
    result.subtract(num_shift_left(NumInteger(1), text.size()));
  }
  return result;
}

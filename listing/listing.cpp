#include "listing/listing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include "decoder/decode_instruction.h"
#include "listing/large_pages.h"
#include "text/line_text.h"
#include "text/size_field.h"
#include "text/text_buffer.h"

namespace varodine {

namespace {

std::int32_t ImageLength(const Image& image) {
  constexpr std::size_t kLargest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(image.size() < kLargest ? image.size() : kLargest);
}

// The cursor at or past which a line ends the listing: the end of the image,
// or an end offset before it.
std::int32_t ListingLimit(const Image& image, std::int32_t endOffset) {
  const std::int32_t imageLength = ImageLength(image);
  return endOffset > 0 && endOffset < imageLength ? endOffset : imageLength;
}

// One listing line: a tab and the instruction's text, copied from the word
// texts where they hold the word, else decoded in place.
void AppendListingLine(const Image& image, std::int32_t& cursor, TextBuffer& listing, WordTextTable* words) {
  listing.ReserveLine();
  listing += '\t';
  if (words != nullptr) {
    const std::size_t stored = ImageBytes(image, cursor, 2);
    if (const WordText* word = words->Held(stored)) {
      AppendWordText(*word, words->GeneralHoles(stored), image, cursor, listing);
      return;
    }
  }
  AppendInstruction(image, cursor, listing);
}

// The longest instruction: a word and four extension words.
constexpr std::int32_t kLongestInstruction = 10;

// How many lines ahead of the one being written the listing fetches the
// word texts: in code that is not code the words come at random, the table
// is larger than the nearest caches, and a fetch from memory takes the time
// of ten lines or more where other work shares the memory (random bytes
// list 15-20% faster on one processor from 24 lines ahead than from 10, and
// no faster from 32 or 48).
constexpr int kLinesFetchedAhead = 24;

// The words whose texts the nearest caches hold beside the listing (a
// quarter of a megabyte of them): while no more have been made, the texts
// are not fetched ahead, since they are at hand.
constexpr std::uint32_t kWordsAtHand = 4096;

// The most lines from `cursor` on that can be written with no test of a
// bound: every byte that they read lies inside the image (kBytesReadBehind
// from each line's cursor), they all begin before `limit`, they fit in the
// listing's room, and every line but the last leaves the block short of
// `blockBytes`. Each line moves the cursor on by 2 to kLongestInstruction
// bytes and writes fewer than kLineRoom characters.
std::int64_t LinesWithoutTests(const Image& image, std::int32_t cursor, std::int32_t limit,
                               const TextBuffer& listing, std::size_t blockBytes) {
  const std::int64_t imageEnd = ImageLength(image);
  if (cursor < 0 || cursor >= limit || listing.size() >= blockBytes) return 0;
  const std::int64_t inside = (imageEnd - (kBytesReadBehind - kLongestInstruction) - cursor) / kLongestInstruction;
  const auto inBlock = static_cast<std::int64_t>((blockBytes - listing.size() - 1) / kLineRoom + 1);
  const auto inRoom = static_cast<std::int64_t>(listing.room() / kLineRoom);
  const std::int64_t beforeLimit = (std::int64_t{limit} - cursor + kLongestInstruction - 1) / kLongestInstruction;
  return std::min({beforeLimit, inside, inBlock, inRoom});
}

// A line from a template, with its tab, its longest register list and its
// trailer, and the bytes that the trailer's store writes behind it (the next
// line's tab and six more), fits in the room of a line.
static_assert(1 + kMaxHeldText + 2 * sizeof(RegisterListHalf::text) + 1 + kOffsetTrailer.size() + 7 <= kLineRoom);

// Writes `lines` lines from `cursor` on, which LinesWithoutTests allows, from
// the word texts: each a tab, the template with its holes filled from the
// bytes behind the word, and the trailer. Words that are not held are
// decoded. The texts of the lines kLinesFetchedAhead ahead are fetched
// meanwhile (kFetchAhead), found through the words' extension bytes.
template <bool kFetchAhead, class Processor>
[[gnu::always_inline]] inline void AppendLinesFromWordTexts(const Image& image, WordTextTable& words,
                                                            std::int32_t& cursor, std::int64_t lines,
                                                            TextBuffer& listing) {
  const std::uint8_t* bytes = image.data();
  const BytesInside inside{bytes};
  const auto slotAt = [bytes](std::int64_t at) { return SlotAt(bytes + at); };

  // The lines ahead: their cursor, kept inside the image should it ever
  // part from the lines' (a word not yet made is taken to have no
  // extension words), and the state of the word there.
  const std::int64_t lastWord = ImageLength(image) - 2;
  std::int64_t ahead = cursor;
  std::uint8_t aheadState = words.StateAt(slotAt(ahead));
  const auto fetchNext = [&] {
    if constexpr (!kFetchAhead) return;
    ahead = std::min<std::int64_t>(ahead + 2 + WordTextTable::ExtensionBytesOf(aheadState), lastWord);
    const std::size_t aheadSlot = slotAt(ahead);
    aheadState = words.StateAt(aheadSlot);
    __builtin_prefetch(words.EntryAt(aheadSlot));
    __builtin_prefetch(words.HolesToFetchAt(aheadSlot, aheadState));
  };
  for (int k = 0; k < kLinesFetchedAhead; ++k) fetchNext();

  // The cursor, the text's end and where the templates lie (which never
  // moves once a word is made) are the loop's own, so that no store of a
  // character can be taken to change them and reloaded (the common path's
  // instructions 59 to 56; a whole run of real code 5% fewer, of random bytes
  // 3%). Each line's trailer is written with the tab that begins the next
  // line.
  const WordText* const entries = words.EntryAt(0);
  std::int64_t at = cursor;
  char* out = listing.end();
  *out++ = '\t';
  for (; lines > 0; --lines) {
    const std::size_t slot = slotAt(at);
    // One load of the word's state says whether it is held and common, and
    // how far the cursor moves; a word not held yet is made, or decoded.
    std::uint8_t state = words.StateAt(slot);
    fetchNext();
    WrittenText written;
    if ((state & kCommonWord) != 0) [[likely]] {
      written = WriteCommonWordText<Processor>(out, entries[slot], inside, at);
    } else {
      if ((state & kStateBits) != kHeld && words.HeldAt(slot) == nullptr) {
        listing.SetEnd(out);
        std::int32_t decoded = static_cast<std::int32_t>(at);
        AppendInstruction(image, decoded, listing);
        at = decoded;
        out = listing.end();
        *out++ = '\t';
        continue;
      }
      state = words.StateAt(slot);
      written = WriteWordText(out, *words.EntryAt(slot), words.GeneralHolesAt(slot), inside, at);
    }
    // The cursor moves on by the word's extension bytes, not its template's
    // advance: the next line's word is then found without waiting for the
    // template.
    out = WriteOffsetTrailerDigitsAndTab(written.end, written.digits) + 1;
    at += 2 + WordTextTable::ExtensionBytesOf(state);
  }
  cursor = static_cast<std::int32_t>(at);
  listing.SetEnd(out - 1);
}

// The loop built for any processor of the kind, and, where the compiler can
// build it, for those with AVX2 and BMI2, whose wider registers and byte
// shuffles take 11% of the instructions off a line of real code and 5% off
// one of random bytes (0.97-0.98 and 0.99 of the time of a whole run).
template <bool kFetchAhead>
[[gnu::noinline]] void AppendLinesForAny(const Image& image, WordTextTable& words, std::int32_t& cursor,
                                         std::int64_t lines, TextBuffer& listing) {
  AppendLinesFromWordTexts<kFetchAhead, AnyProcessor>(image, words, cursor, lines, listing);
}
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
template <bool kFetchAhead>
[[gnu::noinline, gnu::target("avx2,bmi2")]] void AppendLinesForWide(const Image& image, WordTextTable& words,
                                                                    std::int32_t& cursor, std::int64_t lines,
                                                                    TextBuffer& listing) {
  AppendLinesFromWordTexts<kFetchAhead, WideProcessor>(image, words, cursor, lines, listing);
}
bool UsesWideLoop(LoopInstructions instructions) {
  return instructions == LoopInstructions::kBest && HasWideVectors();
}
#else
template <bool kFetchAhead>
void AppendLinesForWide(const Image& image, WordTextTable& words, std::int32_t& cursor, std::int64_t lines,
                        TextBuffer& listing) {
  AppendLinesForAny<kFetchAhead>(image, words, cursor, lines, listing);
}
bool UsesWideLoop(LoopInstructions) { return false; }
#endif

// One step of a listing that ends at `limit` and whose block is full at
// `blockBytes`: as many lines as can be written with no test of a bound, or,
// where none can (near the end of the image, of the listing or of the
// block's room), one line with the tests.
void AppendLines(const Image& image, std::int32_t& cursor, std::int32_t limit, TextBuffer& listing,
                 std::size_t blockBytes, WordTextTable* words, bool wide) {
  const std::int64_t lines = words != nullptr ? LinesWithoutTests(image, cursor, limit, listing, blockBytes) : 0;
  if (lines <= 0) {
    AppendListingLine(image, cursor, listing, words);
  } else if (words->MadeWords() > kWordsAtHand) {
    (wide ? AppendLinesForWide<true> : AppendLinesForAny<true>)(image, *words, cursor, lines, listing);
  } else {
    (wide ? AppendLinesForWide<false> : AppendLinesForAny<false>)(image, *words, cursor, lines, listing);
  }
}

// A block of the listing of one thread: half a megabyte, so that a block
// and its copy into the system's cache of the file crowd the processor's
// caches less than a megabyte does (random bytes list 10-20% faster on one
// processor; real code 1-3%).
constexpr std::size_t kSequentialBlockBytes = std::size_t{512} << 10;
constexpr std::size_t kListingBytesPerByte = 16;
constexpr std::size_t kMostReservedListingBytes = std::size_t{256} << 20;

// Hands the sink the listing's text in pieces that end at multiples of
// kWriteAlignment from the listing's start, but the last: what a piece
// leaves behind its last such multiple is carried to the front of the next.
// Each piece is passed from a buffer with kWriteAlignment bytes of room
// before it, where the carried text is put.
class AlignedPieces {
 public:
  AlignedPieces() : carry_(UninitializedChars(kWriteAlignment)) {}

  // The bytes carried now, fewer than kWriteAlignment.
  std::size_t carried() const { return carried_; }

  // Passes the text of `text` from `at` on, behind the carried text, which
  // fits in the room before it; all of it where it is the `last` text.
  bool Pass(TextBuffer& text, std::size_t at, bool last, const ListingSink& sink) {
    assert(carried_ <= at && at <= text.size());
    char* begin = text.data() + at - carried_;
    std::memcpy(begin, carry_.get(), carried_);
    const std::size_t length = text.size() - at + carried_;
    const std::size_t passed = last ? length : length / kWriteAlignment * kWriteAlignment;
    if (passed > 0 && !sink(std::string_view(begin, passed))) return false;
    carried_ = length - passed;
    std::memcpy(carry_.get(), begin + passed, carried_);
    return true;
  }

 private:
  std::unique_ptr<char[]> carry_;
  std::size_t carried_ = 0;
};

// Begins a buffer of listing text with the room for the carried text.
void ClearWithRoomForCarried(TextBuffer& text) {
  text.clear();
  text.Reserve(kWriteAlignment + kLineRoom);
  text.Extend(kWriteAlignment);
}

// Lists in blocks of kSequentialBlockBytes, each passed on with the text
// carried before it. (Writes of exactly kSequentialBlockBytes at multiples
// of it, which the carried text could give, are slower: 15-20% on one
// processor.)
bool ListSequentially(const Image& image, std::int32_t cursor, std::int32_t endOffset, WordTextTable* words,
                      const ListingSink& sink) {
  TextBuffer block;
  block.Reserve(kWriteAlignment + kSequentialBlockBytes + kLineRoom);
  AlignedPieces pieces;
  for (bool more = true; more;) {
    ClearWithRoomForCarried(block);
    more = AppendListingBlock(image, cursor, endOffset, block, kWriteAlignment + kSequentialBlockBytes, words);
    if (!pieces.Pass(block, kWriteAlignment, !more, sink)) return false;
  }
  return true;
}

// How many of a chunk's first instruction boundaries it records. A listing
// begun at a guessed boundary nearly always falls in step with the true one
// within a few words; a chunk that does not is listed again.
constexpr int kRecordedBoundaries = 64;

struct Boundary {
  std::int32_t offset = 0;
  std::size_t textPosition = 0;
};

// One chunk's listing from its guessed first boundary, in a slot of its own.
struct ListedChunk {
  TextBuffer text;
  std::array<Boundary, kRecordedBoundaries> boundaries{};
  int recorded = 0;
  std::int32_t endCursor = 0;
};

// Lists from `cursor` until a line takes the cursor to `stop` or past it,
// and at least one line.
void ListChunk(const Image& image, std::int32_t cursor, std::int32_t stop, WordTextTable* words,
               ListedChunk& slot) {
  ClearWithRoomForCarried(slot.text);
  slot.recorded = 0;
  const bool wide = UsesWideLoop(LoopInstructions::kBest);
  do {
    if (slot.recorded < kRecordedBoundaries) {
      slot.boundaries[slot.recorded++] = {cursor, slot.text.size()};
      AppendListingLine(image, cursor, slot.text, words);
    } else {
      AppendLines(image, cursor, stop, slot.text, std::numeric_limits<std::size_t>::max(), words, wide);
    }
  } while (cursor < stop);
  slot.endCursor = cursor;
}

// Passes on the true listing of a chunk from the true boundary `cursor` on,
// behind the text carried from the chunks before: the lines decoded again
// from there until they meet one of the chunk's recorded boundaries, then
// the chunk's own listing from that boundary (the lines decoded again go
// before it in its slot, where they nearly always fit). Moves the cursor to
// the chunk's end; the listing's last text is passed on whole once the
// cursor reaches `limit`.
bool PassChunk(const Image& image, WordTextTable* words, ListedChunk& slot, std::int32_t stop, std::int32_t limit,
               std::int32_t& cursor, TextBuffer& relisted, AlignedPieces& pieces, const ListingSink& sink) {
  ClearWithRoomForCarried(relisted);
  for (int next = 0;;) {
    while (next < slot.recorded && slot.boundaries[next].offset < cursor) ++next;
    if (next < slot.recorded && slot.boundaries[next].offset == cursor) {
      cursor = slot.endCursor;
      const std::size_t inStep = slot.boundaries[next].textPosition;
      const std::size_t relistedBytes = relisted.size() - kWriteAlignment;
      if (relistedBytes + pieces.carried() <= inStep) {
        std::memcpy(slot.text.data() + inStep - relistedBytes, relisted.data() + kWriteAlignment, relistedBytes);
        return pieces.Pass(slot.text, inStep - relistedBytes, cursor >= limit, sink);
      }
      relisted.Reserve(relisted.size() + (slot.text.size() - inStep));
      relisted += slot.text.view().substr(inStep);
      return pieces.Pass(relisted, kWriteAlignment, cursor >= limit, sink);
    }
    if (cursor >= stop) return pieces.Pass(relisted, kWriteAlignment, cursor >= limit, sink);
    AppendListingLine(image, cursor, relisted, words);
  }
}

// Where a new helper thread runs first, where the process may use two
// processors. There a new thread may wait behind the one that made it, on
// that one's processor, for several milliseconds before the system moves it
// to the other (the listing then runs at the speed of one processor for a
// twentieth of its time or more): so the helper is first allowed only the
// other processor, and once it runs it is given back both. With more
// processors the system's own placement finds idle ones, and a placement
// made here, blind to which are idle, was slower (four and fifteen
// processors: 7%).
class Placement {
 public:
#ifdef __linux__
  Placement() {
    if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0 || CPU_COUNT(&allowed_) != 2) return;
    const int current = sched_getcpu();
    if (current < 0 || !CPU_ISSET(current, &allowed_)) return;
    other_ = allowed_;
    CPU_CLR(current, &other_);
    usable_ = true;
  }
  // Whether helpers are placed at all.
  bool Active() const { return usable_; }
  // On the thread just made.
  void Place(std::thread& thread) const {
    if (usable_) static_cast<void>(pthread_setaffinity_np(thread.native_handle(), sizeof other_, &other_));
  }
  // On the helper, once it runs.
  void Release() const {
    if (usable_) static_cast<void>(sched_setaffinity(0, sizeof allowed_, &allowed_));
  }

 private:
  cpu_set_t allowed_{};
  cpu_set_t other_{};
  bool usable_ = false;
#else
  bool Active() const { return false; }
  void Place(std::thread&) const {}
  void Release() const {}
#endif
};

// What the listing threads share. Every listing thread (the helpers and the
// calling thread alike) takes the next chunk, lists it into a slot of its
// own and, once the chunk before has been passed on, passes its own on: the
// text goes to the sink from the processor that made it, while its caches
// still hold it, and the other threads list meanwhile. (Where one thread
// passed every chunk on, it copied text that other processors had made,
// from their caches: its writes took the system 1.2-1.5 times as long as
// writes of text made on its own processor, and on many processors the
// writes are the limit. Fifteen processors list to a file 8-21% faster so,
// real code and random bytes alike; two as fast as before. Writes from the
// threads in turn take the system 1.1-1.3 times as long as one thread's,
// which is less.)
struct ParallelListing {
  Image image;
  WordTextTable* words = nullptr;
  std::int32_t start = 0;
  std::int32_t limit = 0;
  std::int64_t chunkBytes = 0;
  std::int64_t chunks = 0;
  const ListingSink* sink = nullptr;
  // The slots' texts, one for each listing thread, in one block of memory
  // on large pages: a few faults where small pages take one for each 4 KiB
  // the listing first writes, and one free at the end, where each free of
  // memory costs the system a round of all the processors that the threads
  // ran on (15 and 2 processors: 4-12% faster).
  LargePageBuffer slotStorage;
  std::vector<ListedChunk> slots;
  std::atomic<std::int64_t> nextToTake{0};

  // The chunks passed on, in order, or kStopped once the listing ended or
  // the sink failed; stored under the mutex, so that a thread that sleeps
  // on `turn` is woken.
  std::atomic<std::int64_t> passed{0};
  std::mutex mutex;
  std::condition_variable turn;
  bool sinkFailed = false;  // under the mutex
  // Only the thread whose turn it is (the one that lists chunk `passed`)
  // uses these: the true boundary that the chunks passed on reached, and the
  // text that they carried behind the last multiple of the alignment.
  std::int32_t cursor = 0;
  AlignedPieces pieces;
};

std::int32_t ChunkStart(const ParallelListing& shared, std::int64_t chunk) {
  return static_cast<std::int32_t>(shared.start + chunk * shared.chunkBytes);
}

std::int32_t ChunkStop(const ParallelListing& shared, std::int64_t chunk) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(ChunkStart(shared, chunk) + shared.chunkBytes, shared.limit));
}

// The value of `passed` once the listing stops.
constexpr std::int64_t kStopped = -1;

// How long a thread whose chunk is listed watches for its turn before it
// sleeps: about half a millisecond (a pause of the processor takes some
// 33 ns), the time of the writes of four chunks or more. A turn passed to a
// thread that sleeps waits for the system to wake it on its processor,
// which, idle, may have been stopped: tens of microseconds on a virtual
// machine, for every chunk (fifteen processors list 1.3 times as long when
// the threads sleep at once).
constexpr int kTurnWatches = 1 << 14;

// Watching gives way to any other thread ready to run on the same processor
// every so often (some 2 microseconds): where the processors are fewer than
// the threads that have work (another program's, the system's writing of
// the file's pages), the thread whose turn it is may be waiting behind the
// one that watches.
constexpr int kWatchesBetweenYields = 64;

void PauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until the chunk before `chunk` has been passed on: true then, false
// if the listing stopped.
bool WaitForTurn(ParallelListing& shared, std::int64_t chunk) {
  const auto ready = [&] {
    const std::int64_t passed = shared.passed.load(std::memory_order_acquire);
    return passed == chunk || passed == kStopped;
  };
  for (int watch = 0; watch < kTurnWatches && !ready(); ++watch) {
    PauseBriefly();
    if (watch % kWatchesBetweenYields == kWatchesBetweenYields - 1) std::this_thread::yield();
  }
  if (!ready()) {
    std::unique_lock lock(shared.mutex);
    shared.turn.wait(lock, ready);
  }
  return shared.passed.load(std::memory_order_acquire) == chunk;
}

// One listing thread with its slot: takes chunks in order, lists each, waits
// for its turn and passes it on, until no chunk is left or the listing stops.
void ListAndPassChunks(ParallelListing& shared, ListedChunk& slot) {
  TextBuffer relisted;
  for (;;) {
    const std::int64_t chunk = shared.nextToTake.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= shared.chunks) return;
    ListChunk(shared.image, ChunkStart(shared, chunk), ChunkStop(shared, chunk), shared.words, slot);
    if (!WaitForTurn(shared, chunk)) return;
    // A line of the chunk before may already have ended the listing (and
    // passed on its last text).
    const bool ended = chunk > 0 && shared.cursor >= shared.limit;
    const bool passed = ended || PassChunk(shared.image, shared.words, slot, ChunkStop(shared, chunk), shared.limit,
                                           shared.cursor, relisted, shared.pieces, *shared.sink);
    {
      std::lock_guard lock(shared.mutex);
      shared.sinkFailed = !passed;
      const bool last = ended || !passed || chunk + 1 == shared.chunks;
      shared.passed.store(last ? kStopped : chunk + 1, std::memory_order_release);
    }
    shared.turn.notify_all();
    if (ended || !passed) return;
  }
}

// A helper thread, once its maker has placed it.
void HelpList(ParallelListing& shared, ListedChunk& slot, const Placement& placement) {
  if (placement.Active()) {
    {
      std::lock_guard lock(shared.mutex);
    }
    placement.Release();
  }
  ListAndPassChunks(shared, slot);
}

}  // namespace

bool AppendListingBlock(const Image& image, std::int32_t& cursor, std::int32_t endOffset, TextBuffer& listing,
                        std::size_t blockBytes, WordTextTable* words, LoopInstructions instructions) {
  const std::int32_t imageLength = ImageLength(image);
  if (cursor >= imageLength) return false;
  const std::int32_t limit = ListingLimit(image, endOffset);
  const bool wide = UsesWideLoop(instructions);
  for (;;) {
    AppendLines(image, cursor, limit, listing, blockBytes, words, wide);
    if (cursor >= limit) return false;
    if (listing.size() >= blockBytes) return true;
  }
}

std::string ListImage(Image image, std::int32_t startOffset, std::int32_t endOffset) {
  TextBuffer listing;
  std::int32_t cursor = startOffset;
  const std::int64_t span = std::int64_t{ListingLimit(image, endOffset)} - startOffset;
  // Room for the whole listing at once (code gives about 11 bytes of text a
  // byte, random bytes about 15), so that the buffer seldom grows; pages
  // that it does not write are never touched.
  if (span > 0) {
    listing.Reserve(std::min(static_cast<std::size_t>(span) * kListingBytesPerByte, kMostReservedListingBytes) +
                    kLineRoom);
  }
  AppendListingBlock(image, cursor, endOffset, listing, std::numeric_limits<std::size_t>::max(), &WordTexts());
  return std::string(listing.view());
}

bool ListImageInParallel(const Image& image, std::int32_t startOffset, std::int32_t endOffset, int threads,
                         std::int32_t chunkBytes, const ListingSink& sink) {
  if (startOffset >= ImageLength(image)) return true;
  ParallelListing shared;
  shared.image = image;
  shared.start = startOffset;
  shared.limit = ListingLimit(image, endOffset);
  // Even, so that every chunk keeps the start's parity, and longer than any
  // instruction, so that a chunk's true first boundary lies inside it.
  shared.chunkBytes = std::max<std::int64_t>(16, chunkBytes & ~std::int32_t{1});
  const std::int64_t span = std::int64_t{shared.limit} - startOffset;
  shared.chunks = span > 0 ? (span + shared.chunkBytes - 1) / shared.chunkBytes : 1;
  shared.words = &WordTexts();
  if (threads <= 0 || shared.chunks == 1) return ListSequentially(image, startOffset, endOffset, shared.words, sink);

  const int listers = static_cast<int>(std::min<std::int64_t>(threads + 1, shared.chunks));
  // Room for the listing of a chunk of random bytes (real code needs less),
  // so that a slot seldom grows; pages that no slot writes are never touched
  // (on large pages, 2 MiB at a time).
  const std::size_t slotBytes = kWriteAlignment + static_cast<std::size_t>(shared.chunkBytes) * kListingBytesPerByte;
  shared.slots = std::vector<ListedChunk>(static_cast<std::size_t>(listers));
  shared.slotStorage = LargePageBuffer(shared.slots.size() * slotBytes);
  for (std::size_t slot = 0; slot < shared.slots.size(); ++slot) {
    shared.slots[slot].text = TextBuffer(shared.slotStorage.data() + slot * slotBytes, slotBytes);
  }
  shared.sink = &sink;
  shared.cursor = startOffset;
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(listers - 1));
  const Placement placement;
  {
    // Where helpers are placed, held until every helper is, so that none is
    // given back all the processors before its placement is made.
    std::unique_lock lock(shared.mutex, std::defer_lock);
    if (placement.Active()) lock.lock();
    for (int helper = 1; helper < listers; ++helper) {
      placement.Place(helpers.emplace_back(HelpList, std::ref(shared), std::ref(shared.slots[static_cast<std::size_t>(helper)]),
                                           std::cref(placement)));
    }
  }
  ListAndPassChunks(shared, shared.slots[0]);
  for (std::thread& helper : helpers) helper.join();
  std::lock_guard lock(shared.mutex);
  return !shared.sinkFailed;
}

}  // namespace varodine

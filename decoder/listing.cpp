#include "decoder/listing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "decoder/decode_instruction.h"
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

// Writes `lines` lines from `cursor` on, which LinesWithoutTests allows, from
// the word texts: each a tab, the template with its holes filled from the
// bytes behind the word, and the trailer. Words that are not held are
// decoded. The texts of the lines kLinesFetchedAhead ahead are fetched
// meanwhile (kFetchAhead), found through the words' extension bytes.
template <bool kFetchAhead>
void AppendLinesFromWordTexts(const Image& image, WordTextTable& words, std::int32_t& cursor,
                              std::int64_t lines, TextBuffer& listing) {
  const std::uint8_t* bytes = image.data();
  const BytesInside inside{bytes};
  const auto wordAt = [bytes](std::int64_t at) { return static_cast<std::size_t>(BigEndianWordAt(bytes + at)); };

  // The lines ahead: their cursor, kept inside the image should it ever
  // part from the lines' (a word not yet made is taken to have no
  // extension words).
  const std::int64_t lastWord = ImageLength(image) - 2;
  std::int64_t ahead = cursor;
  std::size_t aheadWord = wordAt(ahead);
  const auto fetchNext = [&] {
    if constexpr (!kFetchAhead) return;
    ahead = std::min<std::int64_t>(ahead + 2 + words.ExtensionBytes(aheadWord), lastWord);
    aheadWord = wordAt(ahead);
    __builtin_prefetch(words.Entry(aheadWord));
  };
  for (int k = 0; k < kLinesFetchedAhead; ++k) fetchNext();

  // The cursor and the text's end are the loop's own, so that no store of a
  // character can be taken to change them.
  std::int32_t at = cursor;
  char* out = listing.end();
  for (; lines > 0; --lines) {
    const std::size_t stored = wordAt(at);
    const WordText* held = words.Held(stored);
    fetchNext();
    *out++ = '\t';
    if (held == nullptr) {
      listing.SetEnd(out);
      std::int32_t decoded = at;
      AppendInstruction(image, decoded, listing);
      at = decoded;
      out = listing.end();
      continue;
    }
    const WordText& word = *held;
    const int advance = word.advance;
    const WrittenText written = WriteWordText(out, word, words.GeneralHoles(stored), inside, at);
    out = WriteOffsetTrailer(written.end, written.cursorDigits);
    at += advance;
  }
  cursor = at;
  listing.SetEnd(out);
}

// One step of a listing that ends at `limit` and whose block is full at
// `blockBytes`: as many lines as can be written with no test of a bound, or,
// where none can (near the end of the image, of the listing or of the
// block's room), one line with the tests.
void AppendLines(const Image& image, std::int32_t& cursor, std::int32_t limit, TextBuffer& listing,
                 std::size_t blockBytes, WordTextTable* words) {
  const std::int64_t lines = words != nullptr ? LinesWithoutTests(image, cursor, limit, listing, blockBytes) : 0;
  if (lines > 0 && words->MadeWords() > kWordsAtHand) {
    AppendLinesFromWordTexts<true>(image, *words, cursor, lines, listing);
  } else if (lines > 0) {
    AppendLinesFromWordTexts<false>(image, *words, cursor, lines, listing);
  } else {
    AppendListingLine(image, cursor, listing, words);
  }
}

constexpr std::size_t kSequentialBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kListingBytesPerByte = 16;
constexpr std::size_t kMostReservedListingBytes = std::size_t{256} << 20;

// Hands the sink the listing's text in pieces that end at multiples of
// kWriteAlignment from the listing's start, but the last: what a piece
// leaves behind its last such multiple is carried to the front of the next.
// Each piece is passed from a buffer with kWriteAlignment bytes of room
// before it, where the carried text is put.
class AlignedPieces {
 public:
  AlignedPieces() : carry_(std::make_unique_for_overwrite<char[]>(kWriteAlignment)) {}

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

constexpr std::size_t kCacheLineBytes = 64;

struct Boundary {
  std::int32_t offset = 0;
  std::size_t textPosition = 0;
};

// One chunk's listing from its guessed first boundary, in the slot of the
// thread that lists it.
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
  do {
    if (slot.recorded < kRecordedBoundaries) {
      slot.boundaries[slot.recorded++] = {cursor, slot.text.size()};
      AppendListingLine(image, cursor, slot.text, words);
    } else {
      AppendLines(image, cursor, stop, slot.text, std::numeric_limits<std::size_t>::max(), words);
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

// One listing thread's wait for its turn to pass its chunk on, on a line of
// its own.
struct alignas(kCacheLineBytes) TurnWait {
  std::condition_variable turn;
};

// What the listing threads share. Thread k of n lists the chunks k, k + n,
// k + 2n and so on, each into its own slot, and passes each on when its turn
// comes, that is once the chunk before it is passed on: so the chunks reach
// the sink in order, one thread at a time, and each from the thread that
// listed it, whose caches still hold its text (a write copies the text, and
// a copy from another processor's cache costs several times as much).
struct ParallelListing {
  Image image;
  WordTextTable* words = nullptr;
  std::int32_t start = 0;
  std::int32_t limit = 0;
  std::int64_t chunkBytes = 0;
  std::int64_t chunks = 0;
  int listers = 1;
  const ListingSink* sink = nullptr;

  // The chunk whose turn it is, and whether the listing has ended or the
  // sink failed: set under the mutex, read without it while a thread waits
  // with its processor awake.
  alignas(kCacheLineBytes) std::atomic<std::int64_t> nextToPass{0};
  std::atomic<bool> stopping{false};
  std::int32_t cursor = 0;  // the true boundary that the chunks passed on reached
  bool failed = false;      // the sink failed
  AlignedPieces pieces;     // of the thread whose turn it is

  alignas(kCacheLineBytes) std::mutex mutex;
  std::vector<TurnWait> waits;  // one for each listing thread
};

std::int32_t ChunkStart(const ParallelListing& shared, std::int64_t chunk) {
  return static_cast<std::int32_t>(shared.start + chunk * shared.chunkBytes);
}

std::int32_t ChunkStop(const ParallelListing& shared, std::int64_t chunk) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(ChunkStart(shared, chunk) + shared.chunkBytes, shared.limit));
}

TurnWait& WaitOf(ParallelListing& shared, std::int64_t chunk) {
  return shared.waits[static_cast<std::size_t>(chunk % shared.listers)];
}

// How long a thread whose turn is next waits awake for it before it sleeps:
// a sleeping processor takes tens of microseconds to wake, about what a
// chunk takes to write, and the writes are what the listing waits for. Only
// with more than two listing threads: with two, the one waiting would keep
// from the other's processor the system's own work for the writes.
constexpr auto kLongestAwakeWait = std::chrono::microseconds(500);
constexpr int kFewestListersAwake = 3;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

bool TurnCame(const ParallelListing& shared, std::int64_t chunk) {
  return shared.stopping.load(std::memory_order_acquire) || shared.nextToPass.load(std::memory_order_acquire) == chunk;
}

// Waits until `chunk`'s turn comes (true) or the listing stops (false):
// asleep while the chunk before is still waiting for its own, then awake.
bool WaitForTurn(ParallelListing& shared, std::int64_t chunk) {
  const auto turnOrStop = [&](std::int64_t before) {
    return shared.stopping.load(std::memory_order_acquire) ||
           shared.nextToPass.load(std::memory_order_acquire) >= chunk - before;
  };
  if (!turnOrStop(1)) {
    std::unique_lock lock(shared.mutex);
    WaitOf(shared, chunk).turn.wait(lock, [&] { return turnOrStop(1); });
  }
  const auto awakeFor = shared.listers >= kFewestListersAwake ? kLongestAwakeWait : std::chrono::microseconds(0);
  const auto awakeUntil = std::chrono::steady_clock::now() + awakeFor;
  for (int spins = 0; !turnOrStop(0); ++spins) {
    Pause();
    if (spins % 64 == 0 && std::chrono::steady_clock::now() > awakeUntil) {
      std::unique_lock lock(shared.mutex);
      WaitOf(shared, chunk).turn.wait(lock, [&] { return turnOrStop(0); });
    }
  }
  return !shared.stopping.load(std::memory_order_acquire);
}

// Listing thread `lister`: lists each of its chunks, waits for its turn,
// passes it on from the true boundary and hands the turn to the thread of
// the next chunk, and wakes the thread of the chunk after that so that it
// is awake when its own turn comes. While its turn has not come it lists its
// next chunk too, into its second slot: on few processors a thread would
// otherwise wait where there is listing to do.
void ListAndPassChunks(ParallelListing& shared, int lister) {
  std::array<ListedChunk, 2> slots;
  // Room for the listing of a chunk of random bytes (real code needs less),
  // so that a slot seldom grows.
  for (ListedChunk& slot : slots) {
    slot.text.Reserve(kWriteAlignment + static_cast<std::size_t>(shared.chunkBytes) * kListingBytesPerByte);
  }
  const std::int64_t step = shared.listers;
  const auto slotOf = [&](std::int64_t chunk) -> ListedChunk& { return slots[static_cast<std::size_t>(chunk / step % 2)]; };
  std::int64_t listed = lister;  // the next of its chunks to list
  const auto listNext = [&] {
    ListChunk(shared.image, ChunkStart(shared, listed), ChunkStop(shared, listed), shared.words, slotOf(listed));
    listed += step;
  };
  TextBuffer relisted;
  for (std::int64_t chunk = lister; chunk < shared.chunks; chunk += step) {
    if (listed == chunk) listNext();
    if (listed < shared.chunks && !TurnCame(shared, chunk)) listNext();
    if (!WaitForTurn(shared, chunk)) return;
    ListedChunk& slot = slotOf(chunk);
    std::int32_t cursor = shared.cursor;
    // A line of the chunk before may already have ended the listing (and
    // passed on its last text).
    const bool ended = chunk > 0 && cursor >= shared.limit;
    const bool passed = ended || PassChunk(shared.image, shared.words, slot, ChunkStop(shared, chunk), shared.limit,
                                           cursor, relisted, shared.pieces, *shared.sink);
    const bool stopping = ended || !passed || chunk + 1 == shared.chunks;
    {
      std::lock_guard lock(shared.mutex);
      shared.cursor = cursor;
      shared.failed = !passed;
      shared.stopping.store(stopping, std::memory_order_release);
      shared.nextToPass.store(chunk + 1, std::memory_order_release);
    }
    if (stopping) {
      for (TurnWait& wait : shared.waits) wait.turn.notify_one();
      return;
    }
    WaitOf(shared, chunk + 1).turn.notify_one();
    if (shared.listers > 2) WaitOf(shared, chunk + 2).turn.notify_one();
  }
}

}  // namespace

bool AppendListingBlock(const Image& image, std::int32_t& cursor, std::int32_t endOffset, TextBuffer& listing,
                        std::size_t blockBytes, WordTextTable* words) {
  const std::int32_t imageLength = ImageLength(image);
  if (cursor >= imageLength) return false;
  const std::int32_t limit = ListingLimit(image, endOffset);
  for (;;) {
    AppendLines(image, cursor, limit, listing, blockBytes, words);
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
  shared.cursor = startOffset;
  shared.limit = ListingLimit(image, endOffset);
  // Even, so that every chunk keeps the start's parity, and longer than any
  // instruction, so that a chunk's true first boundary lies inside it.
  shared.chunkBytes = std::max<std::int64_t>(16, chunkBytes & ~std::int32_t{1});
  const std::int64_t span = std::int64_t{shared.limit} - startOffset;
  shared.chunks = span > 0 ? (span + shared.chunkBytes - 1) / shared.chunkBytes : 1;
  shared.words = &WordTexts();
  if (threads <= 0 || shared.chunks == 1) return ListSequentially(image, startOffset, endOffset, shared.words, sink);

  shared.listers = static_cast<int>(std::min<std::int64_t>(threads + 1, shared.chunks));
  shared.sink = &sink;
  shared.waits = std::vector<TurnWait>(static_cast<std::size_t>(shared.listers));
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(shared.listers - 1));
  for (int lister = 1; lister < shared.listers; ++lister) {
    helpers.emplace_back(ListAndPassChunks, std::ref(shared), lister);
  }
  ListAndPassChunks(shared, 0);
  for (std::thread& helper : helpers) helper.join();
  return !shared.failed;
}

}  // namespace varodine

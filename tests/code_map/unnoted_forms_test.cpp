// The linear walk marks an instruction without decoding it where its word's
// form says that nothing of it is noted (Unnoted): for every first word with
// each pattern of extension words, such an instruction has no target and no
// operand that the map notes, whatever its extension words hold.
#include <gtest/gtest.h>

#include <cstdint>

#include "code_map/instruction_facts.h"
#include "tests/support/every_word.h"
#include "varodine/instruction.h"

namespace varodine::code_map_internal {
namespace {

TEST(UnnotedForms, NothingOfTheirInstructionsIsNoted) {
  int unnoted = 0;
  int noted = 0;
  ForEveryWordAndPattern([&](Image image, int) {
    const Instruction instruction = DecodeFields(image, 0, 0x1000);
    bool notes = instruction.target.has_value();
    for (const Operand& operand : instruction.operands()) {
      notes = notes || NotedOperand(operand.kind, instruction.operation, instruction.size);
    }
    const bool skipped = Unnoted(WordForms().Form(static_cast<std::uint16_t>(image[0] << 8 | image[1])));
    unnoted += skipped ? 1 : 0;
    noted += notes ? 1 : 0;
    EXPECT_FALSE(skipped && notes) << std::hex << (image[0] << 8 | image[1]);
    return !(skipped && notes);
  });
  // Both kinds are common: the test says something of each.
  EXPECT_GT(noted, unnoted / 10);
  EXPECT_GT(unnoted, noted / 10);
}

}  // namespace
}  // namespace varodine::code_map_internal

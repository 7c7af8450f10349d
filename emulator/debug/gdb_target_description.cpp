/*
 * Builds the XML that tells GDB which registers exist. Each element comes from an entry of
 * registers() and has its index as regnum, so the numbers GDB learns here are those readRegister()
 * and writeRegister() take.
 */
#include "debug/gdb_target_description.h"

#include "debug/gdb_registers.h"

namespace emu::gdb {

namespace {

std::string registerElement(const RegisterInfo& r, std::size_t number) {
    return "    <reg name=\"" + r.name + "\" bitsize=\"32\" regnum=\"" + std::to_string(number) + "\" type=\"" +
           (r.name == "pc" ? "code_ptr"
            : r.isPointer  ? "data_ptr"
                           : "uint32") +
           "\"" + (r.core ? "" : " group=\"banked\"") + "/>\n";
}

std::string build() {
    std::string core, banked;
    const auto& regs = registers();
    // The core flag only chooses the feature; the numbering runs on through both, so cpsr is 16
    // and r8_usr is 17.
    for (std::size_t i = 0; i < regs.size(); ++i) (regs[i].core ? core : banked) += registerElement(regs[i], i);
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
           "<target version=\"1.0\">\n"
           "  <architecture>armv4t</architecture>\n"
           "  <feature name=\"org.gnu.gdb.arm.core\">\n" +
           core +
           "  </feature>\n"
           "  <feature name=\"org.s3cev40.arm.banked\">\n" +
           banked +
           "  </feature>\n"
           "</target>\n";
}

}  // namespace

const std::string& targetDescription() {
    static const std::string xml = build();
    return xml;
}

}  // namespace emu::gdb

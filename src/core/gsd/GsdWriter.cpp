/*
 * Builds the text of a GSD file for two byte counts and either writes it at once or stages it with
 * other files. Each length is split into modules of up to 64 bytes, and their total is checked
 * against MaxGsdModules before any text is built. buildGsdText then appends the sections in order
 * to one GsdText; much of the text is fixed, while the lengths decide the maxima, the module list
 * and the slot list. Module numbers run on from the inputs to the outputs, and the slots reuse
 * those numbers.
 */
#include "gsd/GsdWriter.h"

#include "common/AtomicFile.h"
#include "common/BuildSettings.h"

#include <string>
#include <string_view>

namespace velmarix {

namespace {

class GsdText {
public:
    void line(std::string_view s) {
        text_.append(s.data(), static_cast<qsizetype>(s.size()));
        text_.append("\r\n");
    }
    void lines(std::initializer_list<std::string_view> all) {
        for (std::string_view s : all)
            line(s);
    }
    void empty(int count) {
        for (int i = 0; i < count; ++i)
            line({});
    }
    // ";*" + content padded to 82 + "*": 85 characters.
    void framed(std::string_view content) {
        std::string s = ";*";
        s += content;
        // 2 + 82 = 84 before the closing star; resize also cuts longer content, so the frame stays
        // straight whatever the build settings hold.
        s.resize(84, ' ');
        s += '*';
        line(s);
    }
    void heading(std::string_view title, int width) {
        const std::string rule = ";" + std::string(static_cast<std::size_t>(width - 1), '=');
        std::string middle = ";==== " + std::string(title) + " ";
        // A title too long for `width` is left whole, because resize would cut it.
        if (static_cast<int>(middle.size()) < width)
            middle.resize(static_cast<std::size_t>(width), '=');
        line(rule);
        line(middle);
        line(rule);
        empty(1);
    }
    QByteArray take() { return std::move(text_); }

private:
    QByteArray text_;
};

// Two upper-case digits of the low byte; higher bits are dropped, so callers split wider values or
// keep within 255. 22 gives "16".
std::string hex2(int value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// Writes `count` module entries for one direction and advances `number` past them, so the next
// call continues the numbering. `count` has to be gsdModuleCount(length), otherwise the last
// module's size comes out wrong.
void modules(GsdText& gsd, const char* kind, const char* identifier, int length, int count,
             int& number) {
    for (int m = 0; m < count; ++m) {
        // Modules before the last are full. Length 150 in 3 modules gives 64, 64 and 150 - 128 =
        // 22 bytes.
        const int bytes = m + 1 < count ? 64 : length - 64 * (count - 1);
        const std::string k = std::to_string(number);
        // The size is written as bytes minus one, so 64 becomes 0x3F and 22 becomes 0x15; the
        // final byte is the module number, which is why it may not pass 255.
        gsd.line("Module=\"" + std::string(kind) + "  (PORT" + k + ")    \" " + identifier + ",0x" +
                 hex2(bytes - 1) + ",0x00,0x" + hex2(number));
        gsd.line(k);
        gsd.line("EndModule");
        ++number;
    }
}

void banner(GsdText& gsd) {
    const std::string blank;
    const std::string rule = " " + std::string(80, '=') + " ";
    gsd.line(";");
    gsd.line(
        ";******************** PROFIBUS Slave / SNMP Agent - Converter ***********************");
    gsd.framed(rule);
    gsd.framed(blank);
    gsd.framed(std::string(" Vendor:   ") + build::Gsd_Address_Block[0]);
    // Eleven spaces match the length of the vendor label above, so the remaining address lines
    // start in the same column.
    for (std::size_t i = 1; i < build::Gsd_Address_Block.size(); ++i)
        gsd.framed(std::string(11, ' ') + build::Gsd_Address_Block[i]);
    gsd.framed(blank);
    gsd.framed(rule);
    gsd.framed(blank);
    gsd.framed(" Function:       PROFIBUS Slave / SNMP Agent - Converter");
    gsd.framed(blank);
    gsd.framed(blank);
    gsd.framed(std::string(" Order Number : ") + build::Order_Code + "-A1");
    gsd.framed(blank);
    gsd.framed(blank);
    gsd.line(";" + std::string(84, '*'));
}

} // namespace

long long gsdModuleCount(int length) {
    // Adding 63 rounds up: 64 gives 1 and 65 gives 2. The sum is formed in long long because a
    // length near the int maximum would overflow.
    return length <= 0 ? 0 : (static_cast<long long>(length) + 63) / 64;
}

bool gsdLengthsFit(int inputLength, int outputLength) {
    // The limit is on both directions together: 8192 and 8128 bytes make 128 + 127 = 255 modules
    // and fit, one more byte in the second does not.
    return gsdModuleCount(inputLength) + gsdModuleCount(outputLength) <= MaxGsdModules;
}

QByteArray buildGsdText(int inputLength, int outputLength) {
    // Beyond the limit the module numbers would wrap in hex2. The empty result is the only sign of
    // refusal, so the callers below check first.
    if (!gsdLengthsFit(inputLength, outputLength))
        return {};
    GsdText gsd;
    banner(gsd);
    gsd.empty(2);
    gsd.line("#Profibus_DP");
    gsd.empty(2);

    gsd.heading("Prm-Text-Def-List", 85);
    gsd.lines({"PrmText=1", "Text(0)=\"disable\"", "Text(1)=\"enable\"", "EndPrmText", "",
               "PrmText  = 2", "Text(0)  = \"clock up\"", "Text(1)  = \"clock down\"", "EndPrmText",
               "", "PrmText  = 3", "Text(1)  = \"10\"", "Text(2)  = \"20\"", "Text(3)  = \"30\"",
               "Text(4)  = \"40\"", "Text(5)  = \"50\"", "EndPrmText"});
    gsd.empty(2);

    gsd.heading("Ext-User-Prm-Data-Def-List", 86);
    gsd.lines({"ExtUserPrmData=1 \"[SlotNumber]\"",
               "Unsigned8 0 0-32",
               "EndExtUserPrmData",
               "",
               "ExtUserPrmData=2 \"Diagnostic Alarm\"",
               "Bit(0) 0 0-1",
               "Prm_Text_Ref=1",
               "EndExtUserPrmData",
               "",
               "ExtUserPrmData=3 \"Process Alarm\"",
               "Bit(1) 0 0-1",
               "Prm_Text_Ref=1",
               "EndExtUserPrmData",
               "",
               "ExtUserPrmData=4 \"Counter mode\"",
               "Unsigned8 0 0-1",
               "Prm_Text_Ref=2",
               "EndExtUserPrmData",
               "",
               "ExtUserPrmData=5 \"Counter timebase (ms)\"",
               "Unsigned8 1 1-5",
               "Prm_Text_Ref=3",
               "EndExtUserPrmData",
               "",
               "ExtUserPrmData=6 \"Counter high-limit\"",
               "Unsigned16 65535 0-65535",
               "EndExtUserPrmData",
               "",
               "ExtUserPrmData=7 \"Counter low-limit\"",
               "Unsigned16 0 0-65535",
               "EndExtUserPrmData",
               ""});
    gsd.empty(1);

    gsd.heading("General DP Keywords", 86);
    const std::string vendor = build::Vendor_Name;
    const std::string model = build::Order_Code;
    gsd.lines({"GSD_Revision = 5", "Vendor_Name = \"" + vendor + "\"",
               "Model_Name = \"" + model + "\"", "Revision = \"1.00\""});
    // The number is written as two bytes, high one first, because hex2 covers just one.
    gsd.line("Ident_Number = 0x" + hex2(build::Profibus_Ident_Number >> 8) +
             hex2(build::Profibus_Ident_Number & 0xFF));
    gsd.lines({"Protocol_Ident = 0", "Station_Type = 0", "FMS_supp = 0",
               "Hardware_Release = \"V1.00\"", "Software_Release = \"V1.00\"", "Redundancy = 0",
               "Repeater_Ctrl_Sig = 2", "24V_Pins = 0"});
    gsd.empty(2);

    gsd.heading("Supported baudrates", 79);
    gsd.lines({"9.6_supp = 1",
               "19.2_supp = 1",
               "45.45_supp = 1",
               "93.75_supp = 1",
               "187.5_supp = 1",
               "500_supp = 1",
               "1.5M_supp = 1",
               "3M_supp = 1",
               "6M_supp = 1",
               "12M_supp = 1",
               "",
               "MaxTsdr_9.6=15",
               "MaxTsdr_19.2=15",
               "MaxTsdr_45.45=15",
               "MaxTsdr_93.75=15",
               "MaxTsdr_187.5=15",
               "MaxTsdr_500=15",
               "MaxTsdr_1.5M=20",
               "MaxTsdr_3M=35",
               "MaxTsdr_6M=50",
               "MaxTsdr_12M=95"});
    gsd.empty(2);

    // The casts lose nothing, as the check at the top holds the sum to 255.
    const int inputModules = static_cast<int>(gsdModuleCount(inputLength));
    const int outputModules = static_cast<int>(gsdModuleCount(outputLength));
    gsd.heading("Slave specific values", 79);
    gsd.lines({"OrderNumber=\"" + model + "\"", "Slave_Family = 9@" + vendor + "@" + model,
               "Implementation_Type = \"VPC3+\"",
               "Info_Text=\"" + vendor + ": PROFIBUS Slave / SNMP Agent - Converter\"",
               "Bitmap_Device = \"DPV0_1N\"", "Bitmap_SF=\"DPV0_1S\"", "", "Freeze_Mode_supp=1",
               "Sync_Mode_supp=1", "Fail_Safe=1", "Auto_Baud_supp=1", "Set_Slave_Add_supp=0", "",
               "Min_Slave_Intervall=6", "", "Modular_Station=1"});
    gsd.line("Max_Module=" + std::to_string(inputModules + outputModules));
    gsd.line("Modul_Offset=1");
    gsd.line("Max_Input_Len=" + std::to_string(inputLength));
    gsd.line("Max_Output_Len=" + std::to_string(outputLength));
    // Hand-edited counts may be anything; the sum must not overflow.
    gsd.line("Max_Data_Len=" + std::to_string(static_cast<long long>(inputLength) + outputLength));
    gsd.lines({"Max_Diag_Data_Len=15", "", "WD_Base_1ms_supp = 1", "Publisher_supp = 1"});
    gsd.empty(1);

    gsd.heading("User-Prm-Data", 79);
    gsd.lines({"Max_User_Prm_Data_Len = 12", "Ext_User_Prm_Data_Const(0)= 0x00,0x00,0x00"});
    gsd.empty(1);

    gsd.heading("Modulstatus", 79);
    for (int slot = 1; slot <= 2; ++slot) {
        const std::string s = std::to_string(slot);
        // Slot 1 yields "24 - 25" and slot 2 "26 - 27", so the areas adjoin without overlapping.
        const std::string area =
            std::to_string(22 + 2 * slot) + " - " + std::to_string(23 + 2 * slot);
        gsd.line("Unit_Diag_Area = " + area);
        gsd.line("Value(1)= \"Slot " + s + ": Module error\"");
        gsd.line("Value(2)= \"Slot " + s + ": Wrong module\"");
        gsd.line("Value(3)= \"Slot " + s + ": No module\"");
        gsd.line("Unit_Diag_Area_End");
    }
    gsd.empty(2);

    gsd.heading("Module-Definition-List", 79);
    // Shared by both calls: after 3 input modules the first output module is number 4. Swapping
    // the calls would renumber the modules.
    int number = 1;
    modules(gsd, "DI", "0x42", inputLength, inputModules, number);
    modules(gsd, "DO", "0x82", outputLength, outputModules, number);
    gsd.empty(3);
    gsd.line("SlotDefinition");
    // `number` is now one past the last module, so each module gets one slot of its own number,
    // and without modules the list stays empty.
    for (int k = 1; k < number; ++k) {
        const std::string s = std::to_string(k);
        gsd.line("Slot(" + s + ") = \"Slot " + s + "\" " + s + " " + s);
    }
    gsd.line("EndSlotDefinition");
    gsd.empty(4);
    return gsd.take();
}

namespace {

// Turns the limit into an error for the user, shared by the direct and the staged write.
Status checkGsdLengths(int inputLength, int outputLength) {
    if (!gsdLengthsFit(inputLength, outputLength))
        return Status::failure(
            QStringLiteral("The byte counts %1 and %2 need more than %3 modules of 64 "
                           "bytes; no GSD file was written.")
                .arg(inputLength)
                .arg(outputLength)
                .arg(MaxGsdModules));
    return Status::success();
}

} // namespace

Status Write_GSD_File(const QString& path, int inputLength, int outputLength) {
    // Without this check, lengths that do not fit would hand an empty text to the file writer.
    if (const Status fits = checkGsdLengths(inputLength, outputLength); !fits.ok())
        return fits;
    return writeFileAtomically(path, buildGsdText(inputLength, outputLength));
}

Status stageGsdFile(StagedFiles& files, const QString& path, int inputLength, int outputLength) {
    // A failure returns before anything is staged, leaving `files` as it was.
    if (const Status fits = checkGsdLengths(inputLength, outputLength); !fits.ok())
        return fits;
    return files.stage(path, buildGsdText(inputLength, outputLength));
}

QString gsdFileName(const QString& chosen) {
    // "plant.GSD" stays as it is, while "plant.txt" becomes "plant.txt.gsd".
    if (chosen.endsWith(QLatin1String(".gsd"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".gsd");
}

} // namespace velmarix

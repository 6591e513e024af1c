// ParGen.xml into the dialog's fields, the checks, the GSD lengths and the 2048-byte image.
#include "FuzzInput.h"
#include "image/DeviceImage.h"
#include "image/ImageInspect.h"
#include "pargen/ParGenChecks.h"
#include "pargen/ParGenFile.h"
#include "pargen/ParGenRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmarix;
    ParGenDocument doc;
    if (!doc.parse(fuzz::bytesOf(data, size)).ok())
        return 0;
    // These results are discarded: the calls only have to survive any document that parses. Values
    // the checks refuse still go on to the image below.
    const ParGenFields fields = dialogFieldsFrom(doc);
    (void)Controllo_Dati(fields).ok();
    (void)gsdLengthsFrom(doc);
    (void)doc.valuesIgnored();

    // The record is reset before the document's values are applied, as it is declared without any.
    ConfigRecord record;
    Reset_Config(record);
    applyParGen(record, doc);
    QByteArray image;
    const std::uint32_t at = Fill_Image(record, image, 0);
    if (image.size() != Image_Size || at != Image_Checksum_Offset)
        __builtin_trap();
    // The inspector must accept the checksum that Fill_Image stored, so the two are tested against
    // each other.
    if (!inspectImage(image).checksumOk)
        __builtin_trap();
    return 0;
}

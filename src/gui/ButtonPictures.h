#pragma once

#include <QPixmap>

namespace velmarix::gui {

// Our own pictures for the buttons and the logo, drawn rather than loaded.
enum class Picture {
    NewConfiguration,
    OpenConfiguration,
    SetCommunication,
    ProfibusGsd,
    UpdateDevice,
    Information,
    Options,
    Close,
    Ok,
    Cancel,
    Logo,
    Previous,
    Next,
    Plant,
};

QPixmap drawPicture(Picture picture, int size);

} // namespace velmarix::gui

// The ids of the strings table "Localizable" with their English text (the //% lines).
// lupdate reads this file to update the Qt Linguist files beside it (`make translations`);
// it is not compiled. The programs look each text up by its id. Each //% text stays on one
// line, however long: lupdate takes a text from that line alone.
// clang-format off
static const char* const kStrings[] = {
    //% "Camera Firmware Updater"
    QT_TRID_NOOP("Application_Title"),
    //% "Update Firmware"
    QT_TRID_NOOP("Button_Update"),
    //% "Update"
    QT_TRID_NOOP("Button_OK"),
    //% "Cancel"
    QT_TRID_NOOP("Button_Cancel"),
    //% "Please connect your camera."
    QT_TRID_NOOP("Status_Msg_Please_Connect_Your_Cam"),
    //% "Update the camera's firmware now?"
    QT_TRID_NOOP("Status_Msg_Proceed_To_Update"),
    //% "Do not unplug the camera or close this window until the update has finished. An interrupted update can leave the camera unusable."
    QT_TRID_NOOP("Status_Msg_Proceed_To_Update_Warning"),
    //% "Updating the firmware. Please do not unplug the camera..."
    QT_TRID_NOOP("Status_Msg_Update_In_Progress"),
    //% "Firmware %1 has been installed. Please reconnect your camera."
    QT_TRID_NOOP("Status_Msg_Update_Completed"),
    //% "%1 is ready to be updated."
    QT_TRID_NOOP("Status_Msg_Ready_To_Update"),
    //% "New firmware %1 is available (the camera has %2)."
    QT_TRID_NOOP("Status_Msg_New_Firmware_Available"),
    //% "%1 already has firmware %2. There is no newer firmware for it in %3."
    QT_TRID_NOOP("Status_Msg_Already_Up_To_Date"),
    //% "The firmware update failed while %1. The camera may not work until it is updated. Please reconnect the camera and try again."
    QT_TRID_NOOP("Status_Msg_Update_Failed"),
    //% "This update could not be recorded on this computer: if it is cut short, the camera will not be recognised here for a repair."
    QT_TRID_NOOP("Status_Msg_Repair_Not_Recorded"),
    //% "erasing the flash"
    QT_TRID_NOOP("Update_Stage_Erase"),
    //% "writing the firmware"
    QT_TRID_NOOP("Update_Stage_Program"),
    //% "verifying the firmware"
    QT_TRID_NOOP("Update_Stage_Verify"),
    //% "writing the EEPROM"
    QT_TRID_NOOP("Update_Stage_EEPROM_Write"),
    //% "verifying the EEPROM"
    QT_TRID_NOOP("Update_Stage_EEPROM_Verify"),
    //% "The camera's firmware is being written. Closing the window now would leave the camera unusable: please wait until the update has finished."
    QT_TRID_NOOP("Status_Msg_Close_While_Updating"),
    //% "The last firmware update of this camera did not finish. Press the button to write firmware %1 to it again."
    QT_TRID_NOOP("Status_Msg_Repair_Needed"),
    //% "This camera has no working firmware, most likely because an earlier update did not finish. Press the button to install firmware %1."
    QT_TRID_NOOP("Status_Msg_No_Firmware_On_Camera"),
    //% "The firmware on this camera differs from the catalogue image of version %1, most likely because an earlier update was cut off at its very end. Press the button to write it again."
    QT_TRID_NOOP("Status_Msg_Differs_From_Catalogue"),
    //% "The camera could not be read. Please reconnect it."
    QT_TRID_NOOP("Status_Msg_Camera_Unreadable"),
    //% "The firmware catalogue could not be opened, so no firmware can be offered. Please reinstall the application."
    QT_TRID_NOOP("Status_Msg_Catalogue_Unavailable"),
    //% "The firmware catalogue could not be opened, so no firmware can be offered: %1"
    QT_TRID_NOOP("Status_Msg_Catalogue_Refused"),
    //% "Erasing…"
    QT_TRID_NOOP("Status_Msg_Stage_Erasing"),
    //% "Writing…"
    QT_TRID_NOOP("Status_Msg_Stage_Writing"),
    //% "Verifying…"
    QT_TRID_NOOP("Status_Msg_Stage_Verifying"),
    //% "Try again"
    QT_TRID_NOOP("Button_Try_Again"),
    //% "Close"
    QT_TRID_NOOP("Alert_Camera_Removed_Button"),
    //% "The camera was removed while it was being written."
    QT_TRID_NOOP("Alert_Camera_Removed_Message"),
    //% "It may not work until its firmware is written again. Plug it back in: the updater will offer to write it again."
    QT_TRID_NOOP("Alert_Camera_Removed_Informative"),
    //% "The firmware update failed while %1. The camera may not work until it is updated. Press Try again to write it again."
    QT_TRID_NOOP("Status_Msg_Update_Failed_Try_Again"),
    //% "%1 has firmware %2. The firmware catalogue holds no firmware for its chip, so none can be offered."
    QT_TRID_NOOP("Status_Msg_No_Image_For_Chip"),
    //% "The update is %1 right now. Closing the window would leave the camera unusable: please wait until the update has finished."
    QT_TRID_NOOP("Status_Msg_Close_While_Stage"),
    //% "Status"
    QT_TRID_NOOP("Accessible_Status_Text"),
    //% "Update progress"
    QT_TRID_NOOP("Accessible_Progress_Ring"),
    //% "Camera Firmware Updater"
    QT_TRID_NOOP("Alert_Title_Question"),
    //% "Camera Firmware Updater"
    QT_TRID_NOOP("Alert_Title_Critical"),
    //% "Camera Firmware Updater"
    QT_TRID_NOOP("Alert_Title_Warning"),
    //% "Camera Firmware Updater"
    QT_TRID_NOOP("Alert_Title_Informational"),
    //% "Do not unplug the camera or stop camfw until the update has finished. An interrupted update can leave the camera unusable."
    QT_TRID_NOOP("Cli_Msg_Proceed_To_Update_Warning"),
    //% "The last firmware update of this camera did not finish. Firmware %1 can be written to it again."
    QT_TRID_NOOP("Cli_Msg_Repair_Needed"),
    //% "This camera has no working firmware, most likely because an earlier update did not finish. Firmware %1 can be installed."
    QT_TRID_NOOP("Cli_Msg_No_Firmware_On_Camera"),
    //% "%1 already has firmware %2. There is no newer firmware for it in the catalogue."
    QT_TRID_NOOP("Cli_Msg_Already_Up_To_Date"),
    //% "The firmware update failed while %1. The camera may not work until it is updated. Keep it attached and run the command again."
    QT_TRID_NOOP("Cli_Msg_Update_Failed"),
    //% "It may not work until its firmware is written again. Plug it back in and run the command again: it offers to write it again."
    QT_TRID_NOOP("Cli_Msg_Camera_Removed"),
    //% "Camera %1 (%2), chip %3, firmware %4"
    QT_TRID_NOOP("Cli_Line_Camera"),
    //% "none"
    QT_TRID_NOOP("Cli_Word_No_Firmware"),
    //% "Catalogue image %1, firmware %2"
    QT_TRID_NOOP("Cli_Line_Catalogue_Image"),
    //% "Image file %1, firmware %2"
    QT_TRID_NOOP("Cli_Line_Image_File"),
    //% "Nothing to do."
    QT_TRID_NOOP("Cli_Msg_Nothing_To_Do"),
    //% "Update completed in %1 s."
    QT_TRID_NOOP("Cli_Msg_Update_Completed_In"),
    //% "Update cancelled; the camera was not touched."
    QT_TRID_NOOP("Cli_Msg_Update_Cancelled"),
    //% "Stopping now leaves the camera partly written, and it may not start. The update goes on; press Ctrl-C again to stop anyway."
    QT_TRID_NOOP("Cli_Msg_Interrupt_Warning"),
    //% "the firmware catalogue could not be opened: %1; nothing was written"
    QT_TRID_NOOP("Cli_Err_Catalogue_Unopened"),
    //% "no camera attached"
    QT_TRID_NOOP("Cli_Err_No_Camera"),
    //% "no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME)"
    QT_TRID_NOOP("Cli_Err_No_Camera_Silent"),
    //% "could not read the camera (%1:%2); reconnect it and run 'camfw update' again. Nothing was written."
    QT_TRID_NOOP("Cli_Err_Unreadable"),
    //% "No unfinished update is recorded for this camera."
    QT_TRID_NOOP("Cli_Msg_No_Repair_Recorded"),
    //% "Reinstalling firmware %1 as asked."
    QT_TRID_NOOP("Cli_Msg_Reinstalling"),
    //% "the catalogue has no firmware for chip id 0x%1; nothing was written"
    QT_TRID_NOOP("Cli_Err_No_Image_For_Chip_Id"),
    //% "the catalogue has no firmware image for %1; nothing was written"
    QT_TRID_NOOP("Cli_Err_No_Image_For_Chip"),
    //% "%1 is meant for cameras %2, and this camera is %3; nothing was written"
    QT_TRID_NOOP("Cli_Err_Refused_Ids"),
    //% "the camera's chip id 0x%1 is not one this updater knows; nothing was written"
    QT_TRID_NOOP("Cli_Err_Refused_Unknown_Chip"),
    //% "the camera carries no firmware header to compare the chip type of %1 with; 'camfw update' installs the catalogue's image for its chip; nothing was written"
    QT_TRID_NOOP("Cli_Err_Refused_No_Header"),
    //% "%1 has chip type %2, and the camera's firmware chip type %3; nothing was written"
    QT_TRID_NOOP("Cli_Err_Refused_Chip_Type"),
    //% "Installing %1, firmware %2, meant for %3 (chip type %4)."
    QT_TRID_NOOP("Cli_Msg_Installing"),
    //% "the catalogue has no image named %1 (it has: %2)"
    QT_TRID_NOOP("Cli_Err_No_Image_Named"),
    //% "none"
    QT_TRID_NOOP("Cli_Word_No_Images"),
    //% "EEPROM camera %1 (%2:%3), firmware %4"
    QT_TRID_NOOP("Cli_Line_Eeprom_Camera"),
    //% "Catalogue image %1, firmware %2, %3 bytes"
    QT_TRID_NOOP("Cli_Line_Catalogue_Image_Size"),
    //% "no terminal to confirm the update on, so nothing was written; run with --yes to update without asking"
    QT_TRID_NOOP("Cli_Err_No_Terminal_To_Confirm"),
    //% "stopped while the camera was being written; it is partly written and may not start. To recover, keep it attached and run '%1' again."
    QT_TRID_NOOP("Cli_Err_Interrupted"),
    //% "%1. Reconnect the camera and run '%2' again."
    QT_TRID_NOOP("Cli_Err_Failed_Again"),
    //% "%1: the camera was removed during the update. Reconnect the camera and run '%2' again."
    QT_TRID_NOOP("Cli_Err_Failed_Removed_Again"),
    //% "about %1 s left"
    QT_TRID_NOOP("Cli_Progress_Seconds_Left"),
    //% "about %1 min %2 s left"
    QT_TRID_NOOP("Cli_Progress_Minutes_Left"),
    //% "%1? [y/N] "
    QT_TRID_NOOP("Cli_Prompt_Confirm"),
    //% "y|yes"
    QT_TRID_NOOP("Cli_Answers_Yes"),
};
// clang-format on

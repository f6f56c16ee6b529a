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
    //% "the USB devices cannot be watched"
    QT_TRID_NOOP("Cli_Err_Usb_Unwatchable"),
    //% "no camera matches --device %1"
    QT_TRID_NOOP("Cli_Err_No_Camera_Matches"),
    //% "no firmware"
    QT_TRID_NOOP("Cli_Word_No_Firmware_Long"),
    //% "Update the firmware of 1 camera? Do not unplug it until it is done. [y/N] "
    QT_TRID_NOOP("Cli_Prompt_Update_All_One"),
    //% "Update the firmware of %1 cameras? Do not unplug them until they are done. [y/N] "
    QT_TRID_NOOP("Cli_Prompt_Update_All_Many"),
    //% "Update cancelled; no camera was touched."
    QT_TRID_NOOP("Cli_Msg_Update_All_Cancelled"),
    //% "%1 of %2 written cameras verified; cameras needing attention: %3. Reconnect each on its port and run %4."
    QT_TRID_NOOP("Cli_Err_Update_All_Attention"),
    //% "The 1 written camera was updated and verified."
    QT_TRID_NOOP("Cli_Msg_Update_All_Completed_One"),
    //% "All %1 written cameras updated and verified."
    QT_TRID_NOOP("Cli_Msg_Update_All_Completed_Many"),
    //% "Stopping now leaves the cameras being written partly written, and they may not start. The updates go on; press Ctrl-C again to stop anyway."
    QT_TRID_NOOP("Cli_Msg_Update_All_Interrupt_Warning"),
    //% "stopped while cameras were being written; they are partly written and may not start. To recover, keep them attached and run 'camfw update --all' again."
    QT_TRID_NOOP("Cli_Err_Update_All_Interrupted"),
    //% "Station ready: plug in the cameras. Ctrl-C stops."
    QT_TRID_NOOP("Cli_Msg_Station_Ready"),
    //% "%1: plugged in"
    QT_TRID_NOOP("Cli_Line_Station_Plugged_In"),
    //% "%1: plugged in, firmware %2"
    QT_TRID_NOOP("Cli_Line_Station_Plugged_In_Firmware"),
    //% "%1: plugged in, firmware %2, writing %3 (%4)"
    QT_TRID_NOOP("Cli_Line_Station_Plugged_In_Writing"),
    //% "camfw station: the line of %1 could not be written to the log: %2"
    QT_TRID_NOOP("Cli_Err_Station_Log"),
    //% "Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it."
    QT_TRID_NOOP("Cli_Msg_Station_Stopping_One"),
    //% "Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them."
    QT_TRID_NOOP("Cli_Msg_Station_Stopping_Many"),
    //% "Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it. Press Ctrl-C again to stop at once and leave it partly written."
    QT_TRID_NOOP("Cli_Msg_Station_Stopping_One_Interrupted"),
    //% "Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them. Press Ctrl-C again to stop at once and leave them partly written."
    QT_TRID_NOOP("Cli_Msg_Station_Stopping_Many_Interrupted"),
    //% "stopped while 1 camera was being written; it is partly written and may not start. Plug it in again with the station running to repair it."
    QT_TRID_NOOP("Cli_Err_Station_Interrupted_One"),
    //% "stopped while %1 cameras were being written; they are partly written and may not start. Plug them in again with the station running to repair them."
    QT_TRID_NOOP("Cli_Err_Station_Interrupted_Many"),
    //% "Station stopped: 1 camera done, %1 updated, %2 needing attention."
    QT_TRID_NOOP("Cli_Msg_Station_Stopped_One"),
    //% "Station stopped: %1 cameras done, %2 updated, %3 needing attention."
    QT_TRID_NOOP("Cli_Msg_Station_Stopped_Many"),
    //% "%1 (%2:%3, %4)"
    QT_TRID_NOOP("Cli_Label_Camera"),
    //% "%1 (%2:%3, %4, serial %5)"
    QT_TRID_NOOP("Cli_Label_Camera_Serial"),
    //% "judging"
    QT_TRID_NOOP("Cli_State_Judging"),
    //% "Starting"
    QT_TRID_NOOP("Cli_State_Starting"),
    //% "%1: looking at the camera"
    QT_TRID_NOOP("Cli_Line_Looking_At_Camera"),
    //% "No camera attached."
    QT_TRID_NOOP("Cli_List_No_Camera"),
    //% "No camera attached (1 USB device, none could be opened as a camera)."
    QT_TRID_NOOP("Cli_List_No_Camera_One_Device"),
    //% "No camera attached (%1 USB devices, none could be opened as a camera)."
    QT_TRID_NOOP("Cli_List_No_Camera_Devices"),
    //% "No attached camera matches --device %1 (1 camera attached: 'camfw list' shows them)."
    QT_TRID_NOOP("Cli_List_No_Match_One"),
    //% "No attached camera matches --device %1 (%2 cameras attached: 'camfw list' shows them)."
    QT_TRID_NOOP("Cli_List_No_Match_Many"),
    //% "PORT"
    QT_TRID_NOOP("Cli_List_Header_Port"),
    //% "FAMILY"
    QT_TRID_NOOP("Cli_List_Header_Family"),
    //% "CHIP"
    QT_TRID_NOOP("Cli_List_Header_Chip"),
    //% "FIRMWARE"
    QT_TRID_NOOP("Cli_List_Header_Firmware"),
    //% "SERIAL"
    QT_TRID_NOOP("Cli_List_Header_Serial"),
    //% "PRODUCT"
    QT_TRID_NOOP("Cli_List_Header_Product"),
    //% "unreadable"
    QT_TRID_NOOP("Cli_Word_Unreadable"),
    //% "yes"
    QT_TRID_NOOP("Cli_Word_Yes"),
    //% "no"
    QT_TRID_NOOP("Cli_Word_No"),
    //% "resources:    %1"
    QT_TRID_NOOP("Cli_Catalogue_Resources"),
    //% "source:       %1"
    QT_TRID_NOOP("Cli_Catalogue_Source"),
    //% "force update: %1"
    QT_TRID_NOOP("Cli_Catalogue_Force_Update"),
    //% "trust:        1 key file in %1, %2 given"
    QT_TRID_NOOP("Cli_Catalogue_Trust_One"),
    //% "trust:        %1 key files in %2, %3 given"
    QT_TRID_NOOP("Cli_Catalogue_Trust_Many"),
    //% "signature:    %1"
    QT_TRID_NOOP("Cli_Catalogue_Signature"),
    //% "comment:      %1"
    QT_TRID_NOOP("Cli_Catalogue_Comment"),
    //% "images:       %1"
    QT_TRID_NOOP("Cli_Catalogue_Images"),
    //% "%1 bytes  version %2  vid %3  pid %4"
    QT_TRID_NOOP("Cli_Catalogue_Image_Sflash"),
    //% "%1 bytes  EEPROM image, version %2"
    QT_TRID_NOOP("Cli_Catalogue_Image_Eeprom"),
    //% "%1 bytes  no serial-flash header"
    QT_TRID_NOOP("Cli_Catalogue_Image_No_Header"),
    //% "updated to firmware %1 and verified in %2 s"
    QT_TRID_NOOP("Cli_Fleet_Completed"),
    //% "the update failed"
    QT_TRID_NOOP("Cli_Fleet_Failed"),
    //% "%1: the camera was removed during the update"
    QT_TRID_NOOP("Cli_Fleet_Failed_Removed"),
    //% "up to date (firmware %1)"
    QT_TRID_NOOP("Cli_Fleet_Up_To_Date"),
    //% "the catalogue has no firmware for this camera's chip"
    QT_TRID_NOOP("Cli_Fleet_No_Image"),
    //% "could not be read; nothing was written"
    QT_TRID_NOOP("Cli_Fleet_Unreadable"),
    //% "the firmware catalogue could not be opened; nothing was written"
    QT_TRID_NOOP("Cli_Fleet_Catalogue_Unavailable"),
    //% "not a serial-flash camera"
    QT_TRID_NOOP("Cli_Fleet_Not_A_Camera"),
    //% "%1: %2"
    QT_TRID_NOOP("Cli_Line_Camera_State"),
    //% "'camfw update --device %1' (port %2)"
    QT_TRID_NOOP("Cli_Fragment_Repair_Command"),
    //% ", then "
    QT_TRID_NOOP("Cli_Word_List_Then"),
    //% "the update failed at the %1 stage (%2)"
    QT_TRID_NOOP("Cli_Failure_Stage"),
    //% "the update failed at the %1 stage (%2): %3"
    QT_TRID_NOOP("Cli_Failure_Stage_Context"),
    //% "the update failed at the %1 stage (%2): %3; the camera was not changed"
    QT_TRID_NOOP("Cli_Failure_Stage_Refused"),
    //% "the camera was removed during the update"
    QT_TRID_NOOP("Cli_Failure_Removed"),
    //% "the camera was removed during the update, at address 0x%1"
    QT_TRID_NOOP("Cli_Failure_Removed_At"),
    //% "the flash read back differed from the image, first"
    QT_TRID_NOOP("Cli_Failure_Flash_Differed"),
    //% "the flash read back differed from the image, first at address 0x%1"
    QT_TRID_NOOP("Cli_Failure_Flash_Differed_At"),
    //% "the EEPROM read back differed from the image, first"
    QT_TRID_NOOP("Cli_Failure_Eeprom_Differed"),
    //% "the EEPROM read back differed from the image, first at address 0x%1"
    QT_TRID_NOOP("Cli_Failure_Eeprom_Differed_At"),
    //% "the flash could not be read back"
    QT_TRID_NOOP("Cli_Failure_Flash_Unreadable"),
    //% "the flash could not be read back at address 0x%1"
    QT_TRID_NOOP("Cli_Failure_Flash_Unreadable_At"),
    //% "the flash could not be read back (a USB request failed: %1)"
    QT_TRID_NOOP("Cli_Failure_Flash_Unreadable_Status"),
    //% "the flash could not be read back at address 0x%1 (a USB request failed: %2)"
    QT_TRID_NOOP("Cli_Failure_Flash_Unreadable_At_Status"),
    //% "the EEPROM could not be read back"
    QT_TRID_NOOP("Cli_Failure_Eeprom_Unreadable"),
    //% "the EEPROM could not be read back at address 0x%1"
    QT_TRID_NOOP("Cli_Failure_Eeprom_Unreadable_At"),
    //% "the EEPROM could not be read back (a USB request failed: %1)"
    QT_TRID_NOOP("Cli_Failure_Eeprom_Unreadable_Status"),
    //% "the EEPROM could not be read back at address 0x%1 (a USB request failed: %2)"
    QT_TRID_NOOP("Cli_Failure_Eeprom_Unreadable_At_Status"),
    //% "a USB request failed: %1"
    QT_TRID_NOOP("Cli_Failure_Request"),
    //% "a USB request failed: %1 at address 0x%2"
    QT_TRID_NOOP("Cli_Failure_Request_At"),
    //% "unknown error"
    QT_TRID_NOOP("Cli_Failure_Unknown_Error"),
    //% "every request went through, but the camera's content differed or it stayed busy at address 0x%1"
    QT_TRID_NOOP("Cli_Failure_Content_At"),
    //% "nothing was written"
    QT_TRID_NOOP("Cli_Choice_Nothing_Written"),
    //% "nothing was read"
    QT_TRID_NOOP("Cli_Choice_Nothing_Read"),
    //% "No serial-flash camera is attached."
    QT_TRID_NOOP("Cli_Choice_None_Attached_Flash"),
    //% "No EEPROM camera is attached."
    QT_TRID_NOOP("Cli_Choice_None_Attached_Eeprom"),
    //% "No camera is attached."
    QT_TRID_NOOP("Cli_Choice_None_Attached_Any"),
    //% "Attached serial-flash cameras:"
    QT_TRID_NOOP("Cli_Choice_Attached_Flash"),
    //% "Attached EEPROM cameras:"
    QT_TRID_NOOP("Cli_Choice_Attached_Eeprom"),
    //% "Attached cameras:"
    QT_TRID_NOOP("Cli_Choice_Attached_Any"),
    //% "%1 serial-flash cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2."
    QT_TRID_NOOP("Cli_Choice_Several_Flash"),
    //% "%1 EEPROM cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2."
    QT_TRID_NOOP("Cli_Choice_Several_Eeprom"),
    //% "%1 cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2."
    QT_TRID_NOOP("Cli_Choice_Several_Any"),
    //% "%1 serial-flash cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3."
    QT_TRID_NOOP("Cli_Choice_Several_Match_Flash"),
    //% "%1 EEPROM cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3."
    QT_TRID_NOOP("Cli_Choice_Several_Match_Eeprom"),
    //% "%1 cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3."
    QT_TRID_NOOP("Cli_Choice_Several_Match_Any"),
    //% "%1 is attached but does not answer as a serial-flash camera; %2. %3"
    QT_TRID_NOOP("Cli_Choice_Does_Not_Answer_Flash"),
    //% "%1 is attached but does not answer as an EEPROM camera; %2. %3"
    QT_TRID_NOOP("Cli_Choice_Does_Not_Answer_Eeprom"),
    //% "%1 is attached but does not answer as a camera; %2. %3"
    QT_TRID_NOOP("Cli_Choice_Does_Not_Answer_Any"),
    //% "no serial-flash camera matches --device %1; %2. %3"
    QT_TRID_NOOP("Cli_Choice_No_Match_Flash"),
    //% "no EEPROM camera matches --device %1; %2. %3"
    QT_TRID_NOOP("Cli_Choice_No_Match_Eeprom"),
    //% "no camera matches --device %1; %2. %3"
    QT_TRID_NOOP("Cli_Choice_No_Match_Any"),
    //% "no serial-flash camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3"
    QT_TRID_NOOP("Cli_Choice_No_Match_Serial_Flash"),
    //% "no EEPROM camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3"
    QT_TRID_NOOP("Cli_Choice_No_Match_Serial_Eeprom"),
    //% "no camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3"
    QT_TRID_NOOP("Cli_Choice_No_Match_Serial_Any"),
    //% "no camera attached; %1"
    QT_TRID_NOOP("Cli_Choice_No_Camera"),
    //% "no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME); %1"
    QT_TRID_NOOP("Cli_Choice_No_Camera_Silent"),
    //% "no EEPROM camera attached (attached: %1); %2"
    QT_TRID_NOOP("Cli_Choice_No_Eeprom_Camera"),
    //% "no USB device"
    QT_TRID_NOOP("Cli_Choice_No_Usb_Device"),
    //% "the serial-flash camera %1 could not be opened again; %2"
    QT_TRID_NOOP("Cli_Choice_Not_Reopened_Flash"),
    //% "the EEPROM camera %1 could not be opened again; %2"
    QT_TRID_NOOP("Cli_Choice_Not_Reopened_Eeprom"),
    //% "the camera %1 could not be opened again; %2"
    QT_TRID_NOOP("Cli_Choice_Not_Reopened_Any"),
    //% "(did not answer the chip-id exchange)"
    QT_TRID_NOOP("Cli_Choice_Line_Unanswered"),
    //% "(EEPROM camera)"
    QT_TRID_NOOP("Cli_Choice_Line_Eeprom"),
    //% "(serial-flash camera)"
    QT_TRID_NOOP("Cli_Choice_Line_Flash"),
    //% "Camera"
    QT_TRID_NOOP("List_Row_Camera"),
    //% "%1, serial %2"
    QT_TRID_NOOP("List_Row_Title_Serial"),
    //% "%1, port %2"
    QT_TRID_NOOP("List_Row_Title_Port"),
    //% "Firmware %1, catalogue %2"
    QT_TRID_NOOP("List_Versions"),
    //% "Firmware %1, none in the catalogue"
    QT_TRID_NOOP("List_Versions_No_Image"),
    //% "No working firmware, catalogue %1"
    QT_TRID_NOOP("List_Versions_No_Firmware"),
    //% "Catalogue %1"
    QT_TRID_NOOP("List_Versions_Catalogue"),
    //% "Reading the camera…"
    QT_TRID_NOOP("List_State_Judging"),
    //% "Update offered"
    QT_TRID_NOOP("List_State_Offered"),
    //% "Its last update did not finish: writing it again is offered"
    QT_TRID_NOOP("List_State_Repair"),
    //% "Installing the firmware is offered"
    QT_TRID_NOOP("List_State_No_Firmware"),
    //% "Differs from the catalogue image: writing it again is offered"
    QT_TRID_NOOP("List_State_Differs"),
    //% "Up to date"
    QT_TRID_NOOP("List_State_Up_To_Date"),
    //% "No firmware for its chip in the catalogue"
    QT_TRID_NOOP("List_State_No_Image"),
    //% "Could not be read: please reconnect it"
    QT_TRID_NOOP("List_State_Unreadable"),
    //% "Nothing can be offered: the firmware catalogue could not be opened"
    QT_TRID_NOOP("List_State_Catalogue_Unavailable"),
    //% "Waiting to start…"
    QT_TRID_NOOP("List_State_Starting"),
    //% "%1 %2"
    QT_TRID_NOOP("List_State_Progress"),
    //% "Verified: firmware %1 installed"
    QT_TRID_NOOP("List_State_Verified"),
    //% "Verified"
    QT_TRID_NOOP("List_State_Verified_Plain"),
    //% "The update failed while %1"
    QT_TRID_NOOP("List_State_Failed"),
    //% "The update failed"
    QT_TRID_NOOP("List_State_Failed_Plain"),
    //% "Removed while it was being written: plug in the camera with serial %1 again"
    QT_TRID_NOOP("List_State_Replug_Serial"),
    //% "Removed while it was being written: plug it in again at port %1"
    QT_TRID_NOOP("List_State_Replug_Port"),
    //% "One camera can be updated. Press the button to update it."
    QT_TRID_NOOP("List_Heading_Offered_One"),
    //% "%1 cameras can be updated. Press the button to update them all."
    QT_TRID_NOOP("List_Heading_Offered_Many"),
    //% "Updating one camera. Please do not unplug it or close this window…"
    QT_TRID_NOOP("List_Heading_Writing_One"),
    //% "Updating %1 cameras. Please do not unplug them or close this window…"
    QT_TRID_NOOP("List_Heading_Writing_Many"),
    //% "An update failed. Press the button to check the camera again."
    QT_TRID_NOOP("List_Heading_Failed"),
    //% "A camera was removed while it was being written. Plug it back in: it will be offered the repair."
    QT_TRID_NOOP("List_Heading_Replug"),
    //% "Reading the cameras…"
    QT_TRID_NOOP("List_Heading_Judging"),
    //% "The updates have been installed and verified. Please reconnect the cameras."
    QT_TRID_NOOP("List_Heading_Verified"),
    //% "No attached camera needs an update."
    QT_TRID_NOOP("List_Heading_Nothing_Offered"),
    //% "Update the firmware of one camera now?"
    QT_TRID_NOOP("List_Confirm_One"),
    //% "Update the firmware of %1 cameras now?"
    QT_TRID_NOOP("List_Confirm_Many"),
    //% "They are written at the same time. Do not unplug any of them or close this window until the update has finished. An interrupted update can leave a camera unusable."
    QT_TRID_NOOP("List_Confirm_Warning"),
    //% "Attached cameras"
    QT_TRID_NOOP("Accessible_Camera_List"),
};
// clang-format on

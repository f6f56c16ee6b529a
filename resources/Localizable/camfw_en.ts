<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="Application_Title">
        <source>Camera Firmware Updater</source>
        <translation>Camera Firmware Updater</translation>
    </message>
    <message id="Button_Update">
        <source>Update Firmware</source>
        <translation>Update Firmware</translation>
    </message>
    <message id="Button_OK">
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message id="Button_Cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="Status_Msg_Please_Connect_Your_Cam">
        <source>Please connect your camera.</source>
        <translation>Please connect your camera.</translation>
    </message>
    <message id="Status_Msg_Proceed_To_Update">
        <source>Update the camera&apos;s firmware now?</source>
        <translation>Update the camera&apos;s firmware now?</translation>
    </message>
    <message id="Status_Msg_Proceed_To_Update_Warning">
        <source>Do not unplug the camera or close this window until the update has finished. An interrupted update can leave the camera unusable.</source>
        <translation>Do not unplug the camera or close this window until the update has finished. An interrupted update can leave the camera unusable.</translation>
    </message>
    <message id="Status_Msg_Update_In_Progress">
        <source>Updating the firmware. Please do not unplug the camera...</source>
        <translation>Updating the firmware. Please do not unplug the camera...</translation>
    </message>
    <message id="Status_Msg_Update_Completed">
        <source>Firmware %1 has been installed. Please reconnect your camera.</source>
        <translation>Firmware %1 has been installed. Please reconnect your camera.</translation>
    </message>
    <message id="Status_Msg_Ready_To_Update">
        <source>%1 is ready to be updated.</source>
        <translation>%1 is ready to be updated.</translation>
    </message>
    <message id="Status_Msg_New_Firmware_Available">
        <source>New firmware %1 is available (the camera has %2).</source>
        <translation>New firmware %1 is available (the camera has %2).</translation>
    </message>
    <message id="Status_Msg_Already_Up_To_Date">
        <source>%1 already has firmware %2. There is no newer firmware for it in %3.</source>
        <translation>%1 already has firmware %2. There is no newer firmware for it in %3.</translation>
    </message>
    <message id="Status_Msg_Update_Failed">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Please reconnect the camera and try again.</source>
        <translation>The firmware update failed while %1. The camera may not work until it is updated. Please reconnect the camera and try again.</translation>
    </message>
    <message id="Status_Msg_Repair_Not_Recorded">
        <source>This update could not be recorded on this computer: if it is cut short, the camera will not be recognised here for a repair.</source>
        <translation>This update could not be recorded on this computer: if it is cut short, the camera will not be recognised here for a repair.</translation>
    </message>
    <message id="Update_Stage_Erase">
        <source>erasing the flash</source>
        <translation>erasing the flash</translation>
    </message>
    <message id="Update_Stage_Program">
        <source>writing the firmware</source>
        <translation>writing the firmware</translation>
    </message>
    <message id="Update_Stage_Verify">
        <source>verifying the firmware</source>
        <translation>verifying the firmware</translation>
    </message>
    <message id="Update_Stage_EEPROM_Write">
        <source>writing the EEPROM</source>
        <translation>writing the EEPROM</translation>
    </message>
    <message id="Update_Stage_EEPROM_Verify">
        <source>verifying the EEPROM</source>
        <translation>verifying the EEPROM</translation>
    </message>
    <message id="Status_Msg_Close_While_Updating">
        <source>The camera&apos;s firmware is being written. Closing the window now would leave the camera unusable: please wait until the update has finished.</source>
        <translation>The camera&apos;s firmware is being written. Closing the window now would leave the camera unusable: please wait until the update has finished.</translation>
    </message>
    <message id="Status_Msg_Repair_Needed">
        <source>The last firmware update of this camera did not finish. Press the button to write firmware %1 to it again.</source>
        <translation>The last firmware update of this camera did not finish. Press the button to write firmware %1 to it again.</translation>
    </message>
    <message id="Status_Msg_No_Firmware_On_Camera">
        <source>This camera has no working firmware, most likely because an earlier update did not finish. Press the button to install firmware %1.</source>
        <translation>This camera has no working firmware, most likely because an earlier update did not finish. Press the button to install firmware %1.</translation>
    </message>
    <message id="Status_Msg_Camera_Unreadable">
        <source>The camera could not be read. Please reconnect it.</source>
        <translation>The camera could not be read. Please reconnect it.</translation>
    </message>
    <message id="Status_Msg_Catalogue_Unavailable">
        <source>The firmware catalogue could not be opened, so no firmware can be offered. Please reinstall the application.</source>
        <translation>The firmware catalogue could not be opened, so no firmware can be offered. Please reinstall the application.</translation>
    </message>
    <message id="Status_Msg_Stage_Erasing">
        <source>Erasing…</source>
        <translation>Erasing…</translation>
    </message>
    <message id="Status_Msg_Stage_Writing">
        <source>Writing…</source>
        <translation>Writing…</translation>
    </message>
    <message id="Status_Msg_Stage_Verifying">
        <source>Verifying…</source>
        <translation>Verifying…</translation>
    </message>
    <message id="Button_Try_Again">
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message id="Alert_Title_Question">
        <source>Camera Firmware Updater</source>
        <translation>Camera Firmware Updater</translation>
    </message>
    <message id="Alert_Title_Critical">
        <source>Camera Firmware Updater</source>
        <translation>Camera Firmware Updater</translation>
    </message>
    <message id="Alert_Title_Warning">
        <source>Camera Firmware Updater</source>
        <translation>Camera Firmware Updater</translation>
    </message>
    <message id="Alert_Title_Informational">
        <source>Camera Firmware Updater</source>
        <translation>Camera Firmware Updater</translation>
    </message>
    <message id="Alert_Camera_Removed_Button">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="Alert_Camera_Removed_Message">
        <source>The camera was removed while it was being written.</source>
        <translation>The camera was removed while it was being written.</translation>
    </message>
    <message id="Alert_Camera_Removed_Informative">
        <source>It may not work until its firmware is written again. Plug it back in: the updater will offer to write it again.</source>
        <translation>It may not work until its firmware is written again. Plug it back in: the updater will offer to write it again.</translation>
    </message>
    <message id="Status_Msg_Update_Failed_Try_Again">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Press Try again to write it again.</source>
        <translation>The firmware update failed while %1. The camera may not work until it is updated. Press Try again to write it again.</translation>
    </message>
    <message id="Status_Msg_No_Image_For_Chip">
        <source>%1 has firmware %2. The firmware catalogue holds no firmware for its chip, so none can be offered.</source>
        <translation>%1 has firmware %2. The firmware catalogue holds no firmware for its chip, so none can be offered.</translation>
    </message>
    <message id="Status_Msg_Close_While_Stage">
        <source>The update is %1 right now. Closing the window would leave the camera unusable: please wait until the update has finished.</source>
        <translation>The update is %1 right now. Closing the window would leave the camera unusable: please wait until the update has finished.</translation>
    </message>
    <message id="Accessible_Status_Text">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="Accessible_Progress_Ring">
        <source>Update progress</source>
        <translation>Update progress</translation>
    </message>
    <message id="Status_Msg_Catalogue_Refused">
        <source>The firmware catalogue could not be opened, so no firmware can be offered: %1</source>
        <translation>The firmware catalogue could not be opened, so no firmware can be offered: %1</translation>
    </message>
    <message id="Cli_Msg_Proceed_To_Update_Warning">
        <source>Do not unplug the camera or stop camfw until the update has finished. An interrupted update can leave the camera unusable.</source>
        <translation>Do not unplug the camera or stop camfw until the update has finished. An interrupted update can leave the camera unusable.</translation>
    </message>
    <message id="Cli_Msg_Repair_Needed">
        <source>The last firmware update of this camera did not finish. Firmware %1 can be written to it again.</source>
        <translation>The last firmware update of this camera did not finish. Firmware %1 can be written to it again.</translation>
    </message>
    <message id="Cli_Msg_No_Firmware_On_Camera">
        <source>This camera has no working firmware, most likely because an earlier update did not finish. Firmware %1 can be installed.</source>
        <translation>This camera has no working firmware, most likely because an earlier update did not finish. Firmware %1 can be installed.</translation>
    </message>
    <message id="Cli_Msg_Already_Up_To_Date">
        <source>%1 already has firmware %2. There is no newer firmware for it in the catalogue.</source>
        <translation>%1 already has firmware %2. There is no newer firmware for it in the catalogue.</translation>
    </message>
    <message id="Cli_Msg_Update_Failed">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Keep it attached and run the command again.</source>
        <translation>The firmware update failed while %1. The camera may not work until it is updated. Keep it attached and run the command again.</translation>
    </message>
    <message id="Cli_Msg_Camera_Removed">
        <source>It may not work until its firmware is written again. Plug it back in and run the command again: it offers to write it again.</source>
        <translation>It may not work until its firmware is written again. Plug it back in and run the command again: it offers to write it again.</translation>
    </message>
    <message id="Cli_Line_Camera">
        <source>Camera %1 (%2), chip %3, firmware %4</source>
        <translation>Camera %1 (%2), chip %3, firmware %4</translation>
    </message>
    <message id="Cli_Word_No_Firmware">
        <source>none</source>
        <translation>none</translation>
    </message>
    <message id="Cli_Line_Catalogue_Image">
        <source>Catalogue image %1, firmware %2</source>
        <translation>Catalogue image %1, firmware %2</translation>
    </message>
    <message id="Cli_Line_Image_File">
        <source>Image file %1, firmware %2</source>
        <translation>Image file %1, firmware %2</translation>
    </message>
    <message id="Cli_Msg_Nothing_To_Do">
        <source>Nothing to do.</source>
        <translation>Nothing to do.</translation>
    </message>
    <message id="Cli_Msg_Update_Completed_In">
        <source>Update completed in %1 s.</source>
        <translation>Update completed in %1 s.</translation>
    </message>
    <message id="Cli_Msg_Update_Cancelled">
        <source>Update cancelled; the camera was not touched.</source>
        <translation>Update cancelled; the camera was not touched.</translation>
    </message>
    <message id="Cli_Msg_Interrupt_Warning">
        <source>Stopping now leaves the camera partly written, and it may not start. The update goes on; press Ctrl-C again to stop anyway.</source>
        <translation>Stopping now leaves the camera partly written, and it may not start. The update goes on; press Ctrl-C again to stop anyway.</translation>
    </message>
    <message id="Status_Msg_Differs_From_Catalogue">
        <source>The firmware on this camera differs from the catalogue image of version %1, most likely because an earlier update was cut off at its very end. Press the button to write it again.</source>
        <translation>The firmware on this camera differs from the catalogue image of version %1, most likely because an earlier update was cut off at its very end. Press the button to write it again.</translation>
    </message>
    <message id="Cli_Err_Catalogue_Unopened">
        <source>the firmware catalogue could not be opened: %1; nothing was written</source>
        <translation>the firmware catalogue could not be opened: %1; nothing was written</translation>
    </message>
    <message id="Cli_Err_No_Camera">
        <source>no camera attached</source>
        <translation>no camera attached</translation>
    </message>
    <message id="Cli_Err_No_Camera_Silent">
        <source>no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME)</source>
        <translation>no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME)</translation>
    </message>
    <message id="Cli_Err_Unreadable">
        <source>could not read the camera (%1:%2); reconnect it and run &apos;camfw update&apos; again. Nothing was written.</source>
        <translation>could not read the camera (%1:%2); reconnect it and run &apos;camfw update&apos; again. Nothing was written.</translation>
    </message>
    <message id="Cli_Msg_No_Repair_Recorded">
        <source>No unfinished update is recorded for this camera.</source>
        <translation>No unfinished update is recorded for this camera.</translation>
    </message>
    <message id="Cli_Msg_Reinstalling">
        <source>Reinstalling firmware %1 as asked.</source>
        <translation>Reinstalling firmware %1 as asked.</translation>
    </message>
    <message id="Cli_Err_No_Image_For_Chip_Id">
        <source>the catalogue has no firmware for chip id 0x%1; nothing was written</source>
        <translation>the catalogue has no firmware for chip id 0x%1; nothing was written</translation>
    </message>
    <message id="Cli_Err_No_Image_For_Chip">
        <source>the catalogue has no firmware image for %1; nothing was written</source>
        <translation>the catalogue has no firmware image for %1; nothing was written</translation>
    </message>
    <message id="Cli_Err_Refused_Ids">
        <source>%1 is meant for cameras %2, and this camera is %3; nothing was written</source>
        <translation>%1 is meant for cameras %2, and this camera is %3; nothing was written</translation>
    </message>
    <message id="Cli_Err_Refused_Unknown_Chip">
        <source>the camera&apos;s chip id 0x%1 is not one this updater knows; nothing was written</source>
        <translation>the camera&apos;s chip id 0x%1 is not one this updater knows; nothing was written</translation>
    </message>
    <message id="Cli_Err_Refused_No_Header">
        <source>the camera carries no firmware header to compare the chip type of %1 with; &apos;camfw update&apos; installs the catalogue&apos;s image for its chip; nothing was written</source>
        <translation>the camera carries no firmware header to compare the chip type of %1 with; &apos;camfw update&apos; installs the catalogue&apos;s image for its chip; nothing was written</translation>
    </message>
    <message id="Cli_Err_Refused_Chip_Type">
        <source>%1 has chip type %2, and the camera&apos;s firmware chip type %3; nothing was written</source>
        <translation>%1 has chip type %2, and the camera&apos;s firmware chip type %3; nothing was written</translation>
    </message>
    <message id="Cli_Msg_Installing">
        <source>Installing %1, firmware %2, meant for %3 (chip type %4).</source>
        <translation>Installing %1, firmware %2, meant for %3 (chip type %4).</translation>
    </message>
    <message id="Cli_Err_No_Image_Named">
        <source>the catalogue has no image named %1 (it has: %2)</source>
        <translation>the catalogue has no image named %1 (it has: %2)</translation>
    </message>
    <message id="Cli_Word_No_Images">
        <source>none</source>
        <translation>none</translation>
    </message>
    <message id="Cli_Line_Eeprom_Camera">
        <source>EEPROM camera %1 (%2:%3), firmware %4</source>
        <translation>EEPROM camera %1 (%2:%3), firmware %4</translation>
    </message>
    <message id="Cli_Line_Catalogue_Image_Size">
        <source>Catalogue image %1, firmware %2, %3 bytes</source>
        <translation>Catalogue image %1, firmware %2, %3 bytes</translation>
    </message>
    <message id="Cli_Err_No_Terminal_To_Confirm">
        <source>no terminal to confirm the update on, so nothing was written; run with --yes to update without asking</source>
        <translation>no terminal to confirm the update on, so nothing was written; run with --yes to update without asking</translation>
    </message>
    <message id="Cli_Err_Interrupted">
        <source>stopped while the camera was being written; it is partly written and may not start. To recover, keep it attached and run &apos;%1&apos; again.</source>
        <translation>stopped while the camera was being written; it is partly written and may not start. To recover, keep it attached and run &apos;%1&apos; again.</translation>
    </message>
    <message id="Cli_Err_Failed_Again">
        <source>%1. Reconnect the camera and run &apos;%2&apos; again.</source>
        <translation>%1. Reconnect the camera and run &apos;%2&apos; again.</translation>
    </message>
    <message id="Cli_Err_Failed_Removed_Again">
        <source>%1: the camera was removed during the update. Reconnect the camera and run &apos;%2&apos; again.</source>
        <translation>%1: the camera was removed during the update. Reconnect the camera and run &apos;%2&apos; again.</translation>
    </message>
    <message id="Cli_Progress_Seconds_Left">
        <source>about %1 s left</source>
        <translation>about %1 s left</translation>
    </message>
    <message id="Cli_Progress_Minutes_Left">
        <source>about %1 min %2 s left</source>
        <translation>about %1 min %2 s left</translation>
    </message>
    <message id="Cli_Prompt_Confirm">
        <source>%1? [y/N] </source>
        <translation>%1? [y/N] </translation>
    </message>
    <message id="Cli_Answers_Yes">
        <source>y|yes</source>
        <translation>y|yes</translation>
    </message>
    <message id="Cli_Err_Usb_Unwatchable">
        <source>the USB devices cannot be watched</source>
        <translation>the USB devices cannot be watched</translation>
    </message>
    <message id="Cli_Err_No_Camera_Matches">
        <source>no camera matches --device %1</source>
        <translation>no camera matches --device %1</translation>
    </message>
    <message id="Cli_Word_No_Firmware_Long">
        <source>no firmware</source>
        <translation>no firmware</translation>
    </message>
    <message id="Cli_Prompt_Update_All_One">
        <source>Update the firmware of 1 camera? Do not unplug it until it is done. [y/N] </source>
        <translation>Update the firmware of 1 camera? Do not unplug it until it is done. [y/N] </translation>
    </message>
    <message id="Cli_Prompt_Update_All_Many">
        <source>Update the firmware of %1 cameras? Do not unplug them until they are done. [y/N] </source>
        <translation>Update the firmware of %1 cameras? Do not unplug them until they are done. [y/N] </translation>
    </message>
    <message id="Cli_Msg_Update_All_Cancelled">
        <source>Update cancelled; no camera was touched.</source>
        <translation>Update cancelled; no camera was touched.</translation>
    </message>
    <message id="Cli_Err_Update_All_Attention">
        <source>%1 of %2 written cameras verified; cameras needing attention: %3. Reconnect each on its port and run %4.</source>
        <translation>%1 of %2 written cameras verified; cameras needing attention: %3. Reconnect each on its port and run %4.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Completed_One">
        <source>The 1 written camera was updated and verified.</source>
        <translation>The 1 written camera was updated and verified.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Completed_Many">
        <source>All %1 written cameras updated and verified.</source>
        <translation>All %1 written cameras updated and verified.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Interrupt_Warning">
        <source>Stopping now leaves the cameras being written partly written, and they may not start. The updates go on; press Ctrl-C again to stop anyway.</source>
        <translation>Stopping now leaves the cameras being written partly written, and they may not start. The updates go on; press Ctrl-C again to stop anyway.</translation>
    </message>
    <message id="Cli_Err_Update_All_Interrupted">
        <source>stopped while cameras were being written; they are partly written and may not start. To recover, keep them attached and run &apos;camfw update --all&apos; again.</source>
        <translation>stopped while cameras were being written; they are partly written and may not start. To recover, keep them attached and run &apos;camfw update --all&apos; again.</translation>
    </message>
    <message id="Cli_Msg_Station_Ready">
        <source>Station ready: plug in the cameras. Ctrl-C stops.</source>
        <translation>Station ready: plug in the cameras. Ctrl-C stops.</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In">
        <source>%1: plugged in</source>
        <translation>%1: plugged in</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In_Firmware">
        <source>%1: plugged in, firmware %2</source>
        <translation>%1: plugged in, firmware %2</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In_Writing">
        <source>%1: plugged in, firmware %2, writing %3 (%4)</source>
        <translation>%1: plugged in, firmware %2, writing %3 (%4)</translation>
    </message>
    <message id="Cli_Err_Station_Log">
        <source>camfw station: the line of %1 could not be written to the log: %2</source>
        <translation>camfw station: the line of %1 could not be written to the log: %2</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_One">
        <source>Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it.</source>
        <translation>Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_Many">
        <source>Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them.</source>
        <translation>Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_One_Interrupted">
        <source>Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it. Press Ctrl-C again to stop at once and leave it partly written.</source>
        <translation>Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it. Press Ctrl-C again to stop at once and leave it partly written.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_Many_Interrupted">
        <source>Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them. Press Ctrl-C again to stop at once and leave them partly written.</source>
        <translation>Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them. Press Ctrl-C again to stop at once and leave them partly written.</translation>
    </message>
    <message id="Cli_Err_Station_Interrupted_One">
        <source>stopped while 1 camera was being written; it is partly written and may not start. Plug it in again with the station running to repair it.</source>
        <translation>stopped while 1 camera was being written; it is partly written and may not start. Plug it in again with the station running to repair it.</translation>
    </message>
    <message id="Cli_Err_Station_Interrupted_Many">
        <source>stopped while %1 cameras were being written; they are partly written and may not start. Plug them in again with the station running to repair them.</source>
        <translation>stopped while %1 cameras were being written; they are partly written and may not start. Plug them in again with the station running to repair them.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopped_One">
        <source>Station stopped: 1 camera done, %1 updated, %2 needing attention.</source>
        <translation>Station stopped: 1 camera done, %1 updated, %2 needing attention.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopped_Many">
        <source>Station stopped: %1 cameras done, %2 updated, %3 needing attention.</source>
        <translation>Station stopped: %1 cameras done, %2 updated, %3 needing attention.</translation>
    </message>
    <message id="Cli_Label_Camera">
        <source>%1 (%2:%3, %4)</source>
        <translation>%1 (%2:%3, %4)</translation>
    </message>
    <message id="Cli_Label_Camera_Serial">
        <source>%1 (%2:%3, %4, serial %5)</source>
        <translation>%1 (%2:%3, %4, serial %5)</translation>
    </message>
    <message id="Cli_State_Judging">
        <source>judging</source>
        <translation>judging</translation>
    </message>
    <message id="Cli_State_Starting">
        <source>Starting</source>
        <translation>Starting</translation>
    </message>
    <message id="Cli_Line_Looking_At_Camera">
        <source>%1: looking at the camera</source>
        <translation>%1: looking at the camera</translation>
    </message>
    <message id="Cli_List_No_Camera">
        <source>No camera attached.</source>
        <translation>No camera attached.</translation>
    </message>
    <message id="Cli_List_No_Camera_One_Device">
        <source>No camera attached (1 USB device, none could be opened as a camera).</source>
        <translation>No camera attached (1 USB device, none could be opened as a camera).</translation>
    </message>
    <message id="Cli_List_No_Camera_Devices">
        <source>No camera attached (%1 USB devices, none could be opened as a camera).</source>
        <translation>No camera attached (%1 USB devices, none could be opened as a camera).</translation>
    </message>
    <message id="Cli_List_No_Match_One">
        <source>No attached camera matches --device %1 (1 camera attached: &apos;camfw list&apos; shows them).</source>
        <translation>No attached camera matches --device %1 (1 camera attached: &apos;camfw list&apos; shows them).</translation>
    </message>
    <message id="Cli_List_No_Match_Many">
        <source>No attached camera matches --device %1 (%2 cameras attached: &apos;camfw list&apos; shows them).</source>
        <translation>No attached camera matches --device %1 (%2 cameras attached: &apos;camfw list&apos; shows them).</translation>
    </message>
    <message id="Cli_List_Header_Port">
        <source>PORT</source>
        <translation>PORT</translation>
    </message>
    <message id="Cli_List_Header_Family">
        <source>FAMILY</source>
        <translation>FAMILY</translation>
    </message>
    <message id="Cli_List_Header_Chip">
        <source>CHIP</source>
        <translation>CHIP</translation>
    </message>
    <message id="Cli_List_Header_Firmware">
        <source>FIRMWARE</source>
        <translation>FIRMWARE</translation>
    </message>
    <message id="Cli_List_Header_Serial">
        <source>SERIAL</source>
        <translation>SERIAL</translation>
    </message>
    <message id="Cli_List_Header_Product">
        <source>PRODUCT</source>
        <translation>PRODUCT</translation>
    </message>
    <message id="Cli_Word_Unreadable">
        <source>unreadable</source>
        <translation>unreadable</translation>
    </message>
    <message id="Cli_Word_Yes">
        <source>yes</source>
        <translation>yes</translation>
    </message>
    <message id="Cli_Word_No">
        <source>no</source>
        <translation>no</translation>
    </message>
    <message id="Cli_Catalogue_Resources">
        <source>resources:    %1</source>
        <translation>resources:    %1</translation>
    </message>
    <message id="Cli_Catalogue_Source">
        <source>source:       %1</source>
        <translation>source:       %1</translation>
    </message>
    <message id="Cli_Catalogue_Force_Update">
        <source>force update: %1</source>
        <translation>force update: %1</translation>
    </message>
    <message id="Cli_Catalogue_Trust_One">
        <source>trust:        1 key file in %1, %2 given</source>
        <translation>trust:        1 key file in %1, %2 given</translation>
    </message>
    <message id="Cli_Catalogue_Trust_Many">
        <source>trust:        %1 key files in %2, %3 given</source>
        <translation>trust:        %1 key files in %2, %3 given</translation>
    </message>
    <message id="Cli_Catalogue_Signature">
        <source>signature:    %1</source>
        <translation>signature:    %1</translation>
    </message>
    <message id="Cli_Catalogue_Comment">
        <source>comment:      %1</source>
        <translation>comment:      %1</translation>
    </message>
    <message id="Cli_Catalogue_Images">
        <source>images:       %1</source>
        <translation>images:       %1</translation>
    </message>
    <message id="Cli_Catalogue_Image_Sflash">
        <source>%1 bytes  version %2  vid %3  pid %4</source>
        <translation>%1 bytes  version %2  vid %3  pid %4</translation>
    </message>
    <message id="Cli_Catalogue_Image_Eeprom">
        <source>%1 bytes  EEPROM image, version %2</source>
        <translation>%1 bytes  EEPROM image, version %2</translation>
    </message>
    <message id="Cli_Catalogue_Image_No_Header">
        <source>%1 bytes  no serial-flash header</source>
        <translation>%1 bytes  no serial-flash header</translation>
    </message>
    <message id="Cli_Fleet_Completed">
        <source>updated to firmware %1 and verified in %2 s</source>
        <translation>updated to firmware %1 and verified in %2 s</translation>
    </message>
    <message id="Cli_Fleet_Failed">
        <source>the update failed</source>
        <translation>the update failed</translation>
    </message>
    <message id="Cli_Fleet_Failed_Removed">
        <source>%1: the camera was removed during the update</source>
        <translation>%1: the camera was removed during the update</translation>
    </message>
    <message id="Cli_Fleet_Up_To_Date">
        <source>up to date (firmware %1)</source>
        <translation>up to date (firmware %1)</translation>
    </message>
    <message id="Cli_Fleet_No_Image">
        <source>the catalogue has no firmware for this camera&apos;s chip</source>
        <translation>the catalogue has no firmware for this camera&apos;s chip</translation>
    </message>
    <message id="Cli_Fleet_Unreadable">
        <source>could not be read; nothing was written</source>
        <translation>could not be read; nothing was written</translation>
    </message>
    <message id="Cli_Fleet_Catalogue_Unavailable">
        <source>the firmware catalogue could not be opened; nothing was written</source>
        <translation>the firmware catalogue could not be opened; nothing was written</translation>
    </message>
    <message id="Cli_Fleet_Not_A_Camera">
        <source>not a serial-flash camera</source>
        <translation>not a serial-flash camera</translation>
    </message>
    <message id="Cli_Line_Camera_State">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="Cli_Fragment_Repair_Command">
        <source>&apos;camfw update --device %1&apos; (port %2)</source>
        <translation>&apos;camfw update --device %1&apos; (port %2)</translation>
    </message>
    <message id="Cli_Word_List_Then">
        <source>, then </source>
        <translation>, then </translation>
    </message>
    <message id="Cli_Failure_Stage">
        <source>the update failed at the %1 stage (%2)</source>
        <translation>the update failed at the %1 stage (%2)</translation>
    </message>
    <message id="Cli_Failure_Stage_Context">
        <source>the update failed at the %1 stage (%2): %3</source>
        <translation>the update failed at the %1 stage (%2): %3</translation>
    </message>
    <message id="Cli_Failure_Stage_Refused">
        <source>the update failed at the %1 stage (%2): %3; the camera was not changed</source>
        <translation>the update failed at the %1 stage (%2): %3; the camera was not changed</translation>
    </message>
    <message id="Cli_Failure_Removed">
        <source>the camera was removed during the update</source>
        <translation>the camera was removed during the update</translation>
    </message>
    <message id="Cli_Failure_Removed_At">
        <source>the camera was removed during the update, at address 0x%1</source>
        <translation>the camera was removed during the update, at address 0x%1</translation>
    </message>
    <message id="Cli_Failure_Flash_Differed">
        <source>the flash read back differed from the image, first</source>
        <translation>the flash read back differed from the image, first</translation>
    </message>
    <message id="Cli_Failure_Flash_Differed_At">
        <source>the flash read back differed from the image, first at address 0x%1</source>
        <translation>the flash read back differed from the image, first at address 0x%1</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Differed">
        <source>the EEPROM read back differed from the image, first</source>
        <translation>the EEPROM read back differed from the image, first</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Differed_At">
        <source>the EEPROM read back differed from the image, first at address 0x%1</source>
        <translation>the EEPROM read back differed from the image, first at address 0x%1</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable">
        <source>the flash could not be read back</source>
        <translation>the flash could not be read back</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_At">
        <source>the flash could not be read back at address 0x%1</source>
        <translation>the flash could not be read back at address 0x%1</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_Status">
        <source>the flash could not be read back (a USB request failed: %1)</source>
        <translation>the flash could not be read back (a USB request failed: %1)</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_At_Status">
        <source>the flash could not be read back at address 0x%1 (a USB request failed: %2)</source>
        <translation>the flash could not be read back at address 0x%1 (a USB request failed: %2)</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable">
        <source>the EEPROM could not be read back</source>
        <translation>the EEPROM could not be read back</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_At">
        <source>the EEPROM could not be read back at address 0x%1</source>
        <translation>the EEPROM could not be read back at address 0x%1</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_Status">
        <source>the EEPROM could not be read back (a USB request failed: %1)</source>
        <translation>the EEPROM could not be read back (a USB request failed: %1)</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_At_Status">
        <source>the EEPROM could not be read back at address 0x%1 (a USB request failed: %2)</source>
        <translation>the EEPROM could not be read back at address 0x%1 (a USB request failed: %2)</translation>
    </message>
    <message id="Cli_Failure_Request">
        <source>a USB request failed: %1</source>
        <translation>a USB request failed: %1</translation>
    </message>
    <message id="Cli_Failure_Request_At">
        <source>a USB request failed: %1 at address 0x%2</source>
        <translation>a USB request failed: %1 at address 0x%2</translation>
    </message>
    <message id="Cli_Failure_Unknown_Error">
        <source>unknown error</source>
        <translation>unknown error</translation>
    </message>
    <message id="Cli_Failure_Content_At">
        <source>every request went through, but the camera&apos;s content differed or it stayed busy at address 0x%1</source>
        <translation>every request went through, but the camera&apos;s content differed or it stayed busy at address 0x%1</translation>
    </message>
    <message id="Cli_Choice_Nothing_Written">
        <source>nothing was written</source>
        <translation>nothing was written</translation>
    </message>
    <message id="Cli_Choice_Nothing_Read">
        <source>nothing was read</source>
        <translation>nothing was read</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Flash">
        <source>No serial-flash camera is attached.</source>
        <translation>No serial-flash camera is attached.</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Eeprom">
        <source>No EEPROM camera is attached.</source>
        <translation>No EEPROM camera is attached.</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Any">
        <source>No camera is attached.</source>
        <translation>No camera is attached.</translation>
    </message>
    <message id="Cli_Choice_Attached_Flash">
        <source>Attached serial-flash cameras:</source>
        <translation>Attached serial-flash cameras:</translation>
    </message>
    <message id="Cli_Choice_Attached_Eeprom">
        <source>Attached EEPROM cameras:</source>
        <translation>Attached EEPROM cameras:</translation>
    </message>
    <message id="Cli_Choice_Attached_Any">
        <source>Attached cameras:</source>
        <translation>Attached cameras:</translation>
    </message>
    <message id="Cli_Choice_Several_Flash">
        <source>%1 serial-flash cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 serial-flash cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Eeprom">
        <source>%1 EEPROM cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 EEPROM cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Any">
        <source>%1 cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Flash">
        <source>%1 serial-flash cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 serial-flash cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Eeprom">
        <source>%1 EEPROM cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 EEPROM cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Any">
        <source>%1 cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Flash">
        <source>%1 is attached but does not answer as a serial-flash camera; %2. %3</source>
        <translation>%1 is attached but does not answer as a serial-flash camera; %2. %3</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Eeprom">
        <source>%1 is attached but does not answer as an EEPROM camera; %2. %3</source>
        <translation>%1 is attached but does not answer as an EEPROM camera; %2. %3</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Any">
        <source>%1 is attached but does not answer as a camera; %2. %3</source>
        <translation>%1 is attached but does not answer as a camera; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Flash">
        <source>no serial-flash camera matches --device %1; %2. %3</source>
        <translation>no serial-flash camera matches --device %1; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Eeprom">
        <source>no EEPROM camera matches --device %1; %2. %3</source>
        <translation>no EEPROM camera matches --device %1; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Any">
        <source>no camera matches --device %1; %2. %3</source>
        <translation>no camera matches --device %1; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Flash">
        <source>no serial-flash camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>no serial-flash camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Eeprom">
        <source>no EEPROM camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>no EEPROM camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Any">
        <source>no camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>no camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Camera">
        <source>no camera attached; %1</source>
        <translation>no camera attached; %1</translation>
    </message>
    <message id="Cli_Choice_No_Camera_Silent">
        <source>no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME); %1</source>
        <translation>no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME); %1</translation>
    </message>
    <message id="Cli_Choice_No_Eeprom_Camera">
        <source>no EEPROM camera attached (attached: %1); %2</source>
        <translation>no EEPROM camera attached (attached: %1); %2</translation>
    </message>
    <message id="Cli_Choice_No_Usb_Device">
        <source>no USB device</source>
        <translation>no USB device</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Flash">
        <source>the serial-flash camera %1 could not be opened again; %2</source>
        <translation>the serial-flash camera %1 could not be opened again; %2</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Eeprom">
        <source>the EEPROM camera %1 could not be opened again; %2</source>
        <translation>the EEPROM camera %1 could not be opened again; %2</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Any">
        <source>the camera %1 could not be opened again; %2</source>
        <translation>the camera %1 could not be opened again; %2</translation>
    </message>
    <message id="Cli_Choice_Line_Unanswered">
        <source>(did not answer the chip-id exchange)</source>
        <translation>(did not answer the chip-id exchange)</translation>
    </message>
    <message id="Cli_Choice_Line_Eeprom">
        <source>(EEPROM camera)</source>
        <translation>(EEPROM camera)</translation>
    </message>
    <message id="Cli_Choice_Line_Flash">
        <source>(serial-flash camera)</source>
        <translation>(serial-flash camera)</translation>
    </message>
    <message id="List_Row_Camera">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="List_Row_Title_Serial">
        <source>%1, serial %2</source>
        <translation>%1, serial %2</translation>
    </message>
    <message id="List_Row_Title_Port">
        <source>%1, port %2</source>
        <translation>%1, port %2</translation>
    </message>
    <message id="List_Versions">
        <source>Firmware %1, catalogue %2</source>
        <translation>Firmware %1, catalogue %2</translation>
    </message>
    <message id="List_Versions_No_Image">
        <source>Firmware %1, none in the catalogue</source>
        <translation>Firmware %1, none in the catalogue</translation>
    </message>
    <message id="List_Versions_No_Firmware">
        <source>No working firmware, catalogue %1</source>
        <translation>No working firmware, catalogue %1</translation>
    </message>
    <message id="List_Versions_Catalogue">
        <source>Catalogue %1</source>
        <translation>Catalogue %1</translation>
    </message>
    <message id="List_State_Judging">
        <source>Reading the camera…</source>
        <translation>Reading the camera…</translation>
    </message>
    <message id="List_State_Offered">
        <source>Update offered</source>
        <translation>Update offered</translation>
    </message>
    <message id="List_State_Repair">
        <source>Its last update did not finish: writing it again is offered</source>
        <translation>Its last update did not finish: writing it again is offered</translation>
    </message>
    <message id="List_State_No_Firmware">
        <source>Installing the firmware is offered</source>
        <translation>Installing the firmware is offered</translation>
    </message>
    <message id="List_State_Differs">
        <source>Differs from the catalogue image: writing it again is offered</source>
        <translation>Differs from the catalogue image: writing it again is offered</translation>
    </message>
    <message id="List_State_Up_To_Date">
        <source>Up to date</source>
        <translation>Up to date</translation>
    </message>
    <message id="List_State_No_Image">
        <source>No firmware for its chip in the catalogue</source>
        <translation>No firmware for its chip in the catalogue</translation>
    </message>
    <message id="List_State_Unreadable">
        <source>Could not be read: please reconnect it</source>
        <translation>Could not be read: please reconnect it</translation>
    </message>
    <message id="List_State_Catalogue_Unavailable">
        <source>Nothing can be offered: the firmware catalogue could not be opened</source>
        <translation>Nothing can be offered: the firmware catalogue could not be opened</translation>
    </message>
    <message id="List_State_Starting">
        <source>Waiting to start…</source>
        <translation>Waiting to start…</translation>
    </message>
    <message id="List_State_Progress">
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message id="List_State_Verified">
        <source>Verified: firmware %1 installed</source>
        <translation>Verified: firmware %1 installed</translation>
    </message>
    <message id="List_State_Verified_Plain">
        <source>Verified</source>
        <translation>Verified</translation>
    </message>
    <message id="List_State_Failed">
        <source>The update failed while %1</source>
        <translation>The update failed while %1</translation>
    </message>
    <message id="List_State_Failed_Plain">
        <source>The update failed</source>
        <translation>The update failed</translation>
    </message>
    <message id="List_State_Replug_Serial">
        <source>Removed while it was being written: plug in the camera with serial %1 again</source>
        <translation>Removed while it was being written: plug in the camera with serial %1 again</translation>
    </message>
    <message id="List_State_Replug_Port">
        <source>Removed while it was being written: plug it in again at port %1</source>
        <translation>Removed while it was being written: plug it in again at port %1</translation>
    </message>
    <message id="List_Heading_Offered_One">
        <source>One camera can be updated. Press the button to update it.</source>
        <translation>One camera can be updated. Press the button to update it.</translation>
    </message>
    <message id="List_Heading_Offered_Many">
        <source>%1 cameras can be updated. Press the button to update them all.</source>
        <translation>%1 cameras can be updated. Press the button to update them all.</translation>
    </message>
    <message id="List_Heading_Writing_One">
        <source>Updating one camera. Please do not unplug it or close this window…</source>
        <translation>Updating one camera. Please do not unplug it or close this window…</translation>
    </message>
    <message id="List_Heading_Writing_Many">
        <source>Updating %1 cameras. Please do not unplug them or close this window…</source>
        <translation>Updating %1 cameras. Please do not unplug them or close this window…</translation>
    </message>
    <message id="List_Heading_Failed">
        <source>An update failed. Press the button to check the camera again.</source>
        <translation>An update failed. Press the button to check the camera again.</translation>
    </message>
    <message id="List_Heading_Replug">
        <source>A camera was removed while it was being written. Plug it back in: it will be offered the repair.</source>
        <translation>A camera was removed while it was being written. Plug it back in: it will be offered the repair.</translation>
    </message>
    <message id="List_Heading_Judging">
        <source>Reading the cameras…</source>
        <translation>Reading the cameras…</translation>
    </message>
    <message id="List_Heading_Verified">
        <source>The updates have been installed and verified. Please reconnect the cameras.</source>
        <translation>The updates have been installed and verified. Please reconnect the cameras.</translation>
    </message>
    <message id="List_Heading_Nothing_Offered">
        <source>No attached camera needs an update.</source>
        <translation>No attached camera needs an update.</translation>
    </message>
    <message id="List_Confirm_One">
        <source>Update the firmware of one camera now?</source>
        <translation>Update the firmware of one camera now?</translation>
    </message>
    <message id="List_Confirm_Many">
        <source>Update the firmware of %1 cameras now?</source>
        <translation>Update the firmware of %1 cameras now?</translation>
    </message>
    <message id="List_Confirm_Warning">
        <source>They are written at the same time. Do not unplug any of them or close this window until the update has finished. An interrupted update can leave a camera unusable.</source>
        <translation>They are written at the same time. Do not unplug any of them or close this window until the update has finished. An interrupted update can leave a camera unusable.</translation>
    </message>
    <message id="Accessible_Camera_List">
        <source>Attached cameras</source>
        <translation>Attached cameras</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name></name>
    <message id="Application_Title">
        <source>Camera Firmware Updater</source>
        <translation>Kamera-Firmware-Aktualisierung</translation>
    </message>
    <message id="Button_Update">
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message id="Button_OK">
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message id="Button_Cancel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="Status_Msg_Please_Connect_Your_Cam">
        <source>Please connect your camera.</source>
        <translation>Bitte schließen Sie Ihre Kamera an.</translation>
    </message>
    <message id="Status_Msg_Proceed_To_Update">
        <source>Update the camera&apos;s firmware now?</source>
        <translation>Die Firmware der Kamera jetzt aktualisieren?</translation>
    </message>
    <message id="Status_Msg_Proceed_To_Update_Warning">
        <source>Do not unplug the camera or close this window until the update has finished. An interrupted update can leave the camera unusable.</source>
        <translation>Trennen Sie die Kamera nicht und schließen Sie dieses Fenster nicht, bevor die Aktualisierung beendet ist. Eine unterbrochene Aktualisierung kann die Kamera unbrauchbar machen.</translation>
    </message>
    <message id="Status_Msg_Update_In_Progress">
        <source>Updating the firmware. Please do not unplug the camera...</source>
        <translation>Die Firmware wird aktualisiert. Bitte trennen Sie die Kamera nicht...</translation>
    </message>
    <message id="Status_Msg_Update_Completed">
        <source>Firmware %1 has been installed. Please reconnect your camera.</source>
        <translation>Firmware %1 wurde installiert. Bitte schließen Sie die Kamera neu an.</translation>
    </message>
    <message id="Status_Msg_Ready_To_Update">
        <source>%1 is ready to be updated.</source>
        <translation>%1 kann aktualisiert werden.</translation>
    </message>
    <message id="Status_Msg_New_Firmware_Available">
        <source>New firmware %1 is available (the camera has %2).</source>
        <translation>Die Kamera hat Firmware %2, neue Firmware %1 ist verfügbar.</translation>
    </message>
    <message id="Status_Msg_Already_Up_To_Date">
        <source>%1 already has firmware %2. There is no newer firmware for it in %3.</source>
        <translation>%3: %1 hat bereits Firmware %2, eine neuere gibt es nicht.</translation>
    </message>
    <message id="Status_Msg_Update_Failed">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Please reconnect the camera and try again.</source>
        <translation>Die Aktualisierung ist beim %1 fehlgeschlagen. Die Kamera funktioniert womöglich erst nach einer erfolgreichen Aktualisierung wieder. Bitte schließen Sie die Kamera neu an und versuchen Sie es noch einmal.</translation>
    </message>
    <message id="Status_Msg_Repair_Not_Recorded">
        <source>This update could not be recorded on this computer: if it is cut short, the camera will not be recognised here for a repair.</source>
        <translation>Diese Aktualisierung konnte auf diesem Computer nicht vermerkt werden: Wird sie unterbrochen, erkennt dieser Computer die Kamera nicht zur Reparatur wieder.</translation>
    </message>
    <message id="Update_Stage_Erase">
        <source>erasing the flash</source>
        <translation>Löschen des Flash-Speichers</translation>
    </message>
    <message id="Update_Stage_Program">
        <source>writing the firmware</source>
        <translation>Schreiben der Firmware</translation>
    </message>
    <message id="Update_Stage_Verify">
        <source>verifying the firmware</source>
        <translation>Prüfen der Firmware</translation>
    </message>
    <message id="Update_Stage_EEPROM_Write">
        <source>writing the EEPROM</source>
        <translation>Schreiben des EEPROMs</translation>
    </message>
    <message id="Update_Stage_EEPROM_Verify">
        <source>verifying the EEPROM</source>
        <translation>Prüfen des EEPROMs</translation>
    </message>
    <message id="Status_Msg_Close_While_Updating">
        <source>The camera&apos;s firmware is being written. Closing the window now would leave the camera unusable: please wait until the update has finished.</source>
        <translation>Die Firmware der Kamera wird gerade geschrieben. Wird das Fenster jetzt geschlossen, ist die Kamera danach unbrauchbar: Bitte warten Sie, bis die Aktualisierung abgeschlossen ist.</translation>
    </message>
    <message id="Status_Msg_Repair_Needed">
        <source>The last firmware update of this camera did not finish. Press the button to write firmware %1 to it again.</source>
        <translation>Die letzte Firmware-Aktualisierung dieser Kamera wurde nicht abgeschlossen. Klicken Sie auf die Schaltfläche, um Firmware %1 erneut zu schreiben.</translation>
    </message>
    <message id="Status_Msg_No_Firmware_On_Camera">
        <source>This camera has no working firmware, most likely because an earlier update did not finish. Press the button to install firmware %1.</source>
        <translation>Diese Kamera hat keine funktionsfähige Firmware, vermutlich weil eine frühere Aktualisierung nicht abgeschlossen wurde. Klicken Sie auf die Schaltfläche, um Firmware %1 zu installieren.</translation>
    </message>
    <message id="Status_Msg_Camera_Unreadable">
        <source>The camera could not be read. Please reconnect it.</source>
        <translation>Die Kamera konnte nicht gelesen werden. Bitte schließen Sie sie neu an.</translation>
    </message>
    <message id="Status_Msg_Catalogue_Unavailable">
        <source>The firmware catalogue could not be opened, so no firmware can be offered. Please reinstall the application.</source>
        <translation>Der Firmware-Katalog konnte nicht geöffnet werden, daher kann keine Firmware angeboten werden. Bitte installieren Sie das Programm neu.</translation>
    </message>
    <message id="Status_Msg_Stage_Erasing">
        <source>Erasing…</source>
        <translation>Löschen…</translation>
    </message>
    <message id="Status_Msg_Stage_Writing">
        <source>Writing…</source>
        <translation>Schreiben…</translation>
    </message>
    <message id="Status_Msg_Stage_Verifying">
        <source>Verifying…</source>
        <translation>Prüfen…</translation>
    </message>
    <message id="Button_Try_Again">
        <source>Try again</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message id="Alert_Title_Question">
        <source>Camera Firmware Updater</source>
        <translation>Kamera-Firmware-Aktualisierung</translation>
    </message>
    <message id="Alert_Title_Critical">
        <source>Camera Firmware Updater</source>
        <translation>Kamera-Firmware-Aktualisierung</translation>
    </message>
    <message id="Alert_Title_Warning">
        <source>Camera Firmware Updater</source>
        <translation>Kamera-Firmware-Aktualisierung</translation>
    </message>
    <message id="Alert_Title_Informational">
        <source>Camera Firmware Updater</source>
        <translation>Kamera-Firmware-Aktualisierung</translation>
    </message>
    <message id="Alert_Camera_Removed_Button">
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message id="Alert_Camera_Removed_Message">
        <source>The camera was removed while it was being written.</source>
        <translation>Die Kamera wurde entfernt, während sie beschrieben wurde.</translation>
    </message>
    <message id="Alert_Camera_Removed_Informative">
        <source>It may not work until its firmware is written again. Plug it back in: the updater will offer to write it again.</source>
        <translation>Sie funktioniert womöglich erst wieder, wenn ihre Firmware erneut geschrieben wurde. Schließen Sie sie wieder an: Das Programm bietet dann an, sie erneut zu schreiben.</translation>
    </message>
    <message id="Status_Msg_Update_Failed_Try_Again">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Press Try again to write it again.</source>
        <translation>Die Aktualisierung ist beim %1 fehlgeschlagen. Die Kamera funktioniert womöglich erst nach einer erfolgreichen Aktualisierung wieder. Klicken Sie auf „Erneut versuchen“, um sie erneut zu schreiben.</translation>
    </message>
    <message id="Status_Msg_No_Image_For_Chip">
        <source>%1 has firmware %2. The firmware catalogue holds no firmware for its chip, so none can be offered.</source>
        <translation>%1 hat Firmware %2. Der Firmware-Katalog enthält keine Firmware für ihren Chip, daher kann keine angeboten werden.</translation>
    </message>
    <message id="Status_Msg_Close_While_Stage">
        <source>The update is %1 right now. Closing the window would leave the camera unusable: please wait until the update has finished.</source>
        <translation>Die Aktualisierung ist gerade beim %1. Wird das Fenster jetzt geschlossen, ist die Kamera danach unbrauchbar: Bitte warten Sie, bis die Aktualisierung abgeschlossen ist.</translation>
    </message>
    <message id="Accessible_Status_Text">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="Accessible_Progress_Ring">
        <source>Update progress</source>
        <translation>Fortschritt der Aktualisierung</translation>
    </message>
    <message id="Status_Msg_Catalogue_Refused">
        <source>The firmware catalogue could not be opened, so no firmware can be offered: %1</source>
        <translation>Der Firmware-Katalog konnte nicht geöffnet werden, daher kann keine Firmware angeboten werden: %1</translation>
    </message>
    <message id="Cli_Msg_Proceed_To_Update_Warning">
        <source>Do not unplug the camera or stop camfw until the update has finished. An interrupted update can leave the camera unusable.</source>
        <translation>Trennen Sie die Kamera nicht und brechen Sie camfw nicht ab, bevor die Aktualisierung beendet ist. Eine unterbrochene Aktualisierung kann die Kamera unbrauchbar machen.</translation>
    </message>
    <message id="Cli_Msg_Repair_Needed">
        <source>The last firmware update of this camera did not finish. Firmware %1 can be written to it again.</source>
        <translation>Die letzte Firmware-Aktualisierung dieser Kamera wurde nicht abgeschlossen. Firmware %1 kann erneut geschrieben werden.</translation>
    </message>
    <message id="Cli_Msg_No_Firmware_On_Camera">
        <source>This camera has no working firmware, most likely because an earlier update did not finish. Firmware %1 can be installed.</source>
        <translation>Diese Kamera hat keine funktionsfähige Firmware, vermutlich weil eine frühere Aktualisierung nicht abgeschlossen wurde. Firmware %1 kann installiert werden.</translation>
    </message>
    <message id="Cli_Msg_Already_Up_To_Date">
        <source>%1 already has firmware %2. There is no newer firmware for it in the catalogue.</source>
        <translation>%1 hat bereits Firmware %2. Im Katalog gibt es keine neuere Firmware dafür.</translation>
    </message>
    <message id="Cli_Msg_Update_Failed">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Keep it attached and run the command again.</source>
        <translation>Die Firmware-Aktualisierung ist beim %1 fehlgeschlagen. Die Kamera funktioniert möglicherweise erst nach einer Aktualisierung wieder. Lassen Sie sie angeschlossen und führen Sie den Befehl erneut aus.</translation>
    </message>
    <message id="Cli_Msg_Camera_Removed">
        <source>It may not work until its firmware is written again. Plug it back in and run the command again: it offers to write it again.</source>
        <translation>Sie funktioniert möglicherweise erst, wenn ihre Firmware erneut geschrieben wurde. Schließen Sie sie wieder an und führen Sie den Befehl erneut aus: Er bietet an, sie erneut zu schreiben.</translation>
    </message>
    <message id="Cli_Line_Camera">
        <source>Camera %1 (%2), chip %3, firmware %4</source>
        <translation>Kamera %1 (%2), Chip %3, Firmware %4</translation>
    </message>
    <message id="Cli_Word_No_Firmware">
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message id="Cli_Line_Catalogue_Image">
        <source>Catalogue image %1, firmware %2</source>
        <translation>Katalogabbild %1, Firmware %2</translation>
    </message>
    <message id="Cli_Line_Image_File">
        <source>Image file %1, firmware %2</source>
        <translation>Abbilddatei %1, Firmware %2</translation>
    </message>
    <message id="Cli_Msg_Nothing_To_Do">
        <source>Nothing to do.</source>
        <translation>Nichts zu tun.</translation>
    </message>
    <message id="Cli_Msg_Update_Completed_In">
        <source>Update completed in %1 s.</source>
        <translation>Aktualisierung in %1 s abgeschlossen.</translation>
    </message>
    <message id="Cli_Msg_Update_Cancelled">
        <source>Update cancelled; the camera was not touched.</source>
        <translation>Aktualisierung abgebrochen; die Kamera wurde nicht verändert.</translation>
    </message>
    <message id="Cli_Msg_Interrupt_Warning">
        <source>Stopping now leaves the camera partly written, and it may not start. The update goes on; press Ctrl-C again to stop anyway.</source>
        <translation>Ein Abbruch jetzt lässt die Kamera teilweise beschrieben zurück, und sie startet dann womöglich nicht. Die Aktualisierung läuft weiter; drücken Sie noch einmal Strg-C, um trotzdem abzubrechen.</translation>
    </message>
    <message id="Status_Msg_Differs_From_Catalogue">
        <source>The firmware on this camera differs from the catalogue image of version %1, most likely because an earlier update was cut off at its very end. Press the button to write it again.</source>
        <translation>Die Firmware dieser Kamera weicht vom Katalog-Image der Version %1 ab, vermutlich weil eine frühere Aktualisierung ganz am Ende abgebrochen wurde. Klicken Sie auf die Schaltfläche, um sie erneut zu schreiben.</translation>
    </message>
    <message id="Cli_Err_Catalogue_Unopened">
        <source>the firmware catalogue could not be opened: %1; nothing was written</source>
        <translation>der Firmware-Katalog konnte nicht geöffnet werden: %1; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Err_No_Camera">
        <source>no camera attached</source>
        <translation>keine Kamera angeschlossen</translation>
    </message>
    <message id="Cli_Err_No_Camera_Silent">
        <source>no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME)</source>
        <translation>keine Kamera angeschlossen (kein Gerät hat als Serial-Flash-Kamera geantwortet; für eine EEPROM-Kamera --family eeprom --image NAME angeben)</translation>
    </message>
    <message id="Cli_Err_Unreadable">
        <source>could not read the camera (%1:%2); reconnect it and run &apos;camfw update&apos; again. Nothing was written.</source>
        <translation>die Kamera konnte nicht gelesen werden (%1:%2); schließen Sie sie neu an und führen Sie &apos;camfw update&apos; erneut aus. Es wurde nichts geschrieben.</translation>
    </message>
    <message id="Cli_Msg_No_Repair_Recorded">
        <source>No unfinished update is recorded for this camera.</source>
        <translation>Für diese Kamera ist keine unvollendete Aktualisierung verzeichnet.</translation>
    </message>
    <message id="Cli_Msg_Reinstalling">
        <source>Reinstalling firmware %1 as asked.</source>
        <translation>Firmware %1 wird wie verlangt erneut installiert.</translation>
    </message>
    <message id="Cli_Err_No_Image_For_Chip_Id">
        <source>the catalogue has no firmware for chip id 0x%1; nothing was written</source>
        <translation>der Katalog hat keine Firmware für die Chip-ID 0x%1; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Err_No_Image_For_Chip">
        <source>the catalogue has no firmware image for %1; nothing was written</source>
        <translation>der Katalog hat kein Firmware-Image für %1; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Err_Refused_Ids">
        <source>%1 is meant for cameras %2, and this camera is %3; nothing was written</source>
        <translation>%1 ist für die Kameras %2 bestimmt, diese Kamera ist %3; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Err_Refused_Unknown_Chip">
        <source>the camera&apos;s chip id 0x%1 is not one this updater knows; nothing was written</source>
        <translation>die Chip-ID 0x%1 der Kamera ist diesem Programm nicht bekannt; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Err_Refused_No_Header">
        <source>the camera carries no firmware header to compare the chip type of %1 with; &apos;camfw update&apos; installs the catalogue&apos;s image for its chip; nothing was written</source>
        <translation>die Kamera hat keinen Firmware-Header, mit dem der Chip-Typ von %1 verglichen werden kann; &apos;camfw update&apos; installiert das Katalog-Image für ihren Chip; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Err_Refused_Chip_Type">
        <source>%1 has chip type %2, and the camera&apos;s firmware chip type %3; nothing was written</source>
        <translation>%1 hat den Chip-Typ %2, die Firmware der Kamera den Chip-Typ %3; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Msg_Installing">
        <source>Installing %1, firmware %2, meant for %3 (chip type %4).</source>
        <translation>%1 wird installiert, Firmware %2, bestimmt für %3 (Chip-Typ %4).</translation>
    </message>
    <message id="Cli_Err_No_Image_Named">
        <source>the catalogue has no image named %1 (it has: %2)</source>
        <translation>der Katalog hat kein Image namens %1 (er hat: %2)</translation>
    </message>
    <message id="Cli_Word_No_Images">
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message id="Cli_Line_Eeprom_Camera">
        <source>EEPROM camera %1 (%2:%3), firmware %4</source>
        <translation>EEPROM-Kamera %1 (%2:%3), Firmware %4</translation>
    </message>
    <message id="Cli_Line_Catalogue_Image_Size">
        <source>Catalogue image %1, firmware %2, %3 bytes</source>
        <translation>Katalog-Image %1, Firmware %2, %3 Bytes</translation>
    </message>
    <message id="Cli_Err_No_Terminal_To_Confirm">
        <source>no terminal to confirm the update on, so nothing was written; run with --yes to update without asking</source>
        <translation>kein Terminal, um die Aktualisierung zu bestätigen, daher wurde nichts geschrieben; mit --yes aktualisieren, ohne zu fragen</translation>
    </message>
    <message id="Cli_Err_Interrupted">
        <source>stopped while the camera was being written; it is partly written and may not start. To recover, keep it attached and run &apos;%1&apos; again.</source>
        <translation>beim Schreiben der Kamera abgebrochen; sie ist teilweise beschrieben und startet womöglich nicht. Lassen Sie sie zur Wiederherstellung angeschlossen und führen Sie &apos;%1&apos; erneut aus.</translation>
    </message>
    <message id="Cli_Err_Failed_Again">
        <source>%1. Reconnect the camera and run &apos;%2&apos; again.</source>
        <translation>%1. Schließen Sie die Kamera neu an und führen Sie &apos;%2&apos; erneut aus.</translation>
    </message>
    <message id="Cli_Err_Failed_Removed_Again">
        <source>%1: the camera was removed during the update. Reconnect the camera and run &apos;%2&apos; again.</source>
        <translation>%1: die Kamera wurde während der Aktualisierung entfernt. Schließen Sie die Kamera neu an und führen Sie &apos;%2&apos; erneut aus.</translation>
    </message>
    <message id="Cli_Progress_Seconds_Left">
        <source>about %1 s left</source>
        <translation>noch etwa %1 s</translation>
    </message>
    <message id="Cli_Progress_Minutes_Left">
        <source>about %1 min %2 s left</source>
        <translation>noch etwa %1 min %2 s</translation>
    </message>
    <message id="Cli_Prompt_Confirm">
        <source>%1? [y/N] </source>
        <translation>%1? [j/N] </translation>
    </message>
    <message id="Cli_Answers_Yes">
        <source>y|yes</source>
        <translation>j|ja</translation>
    </message>
    <message id="Cli_Err_Usb_Unwatchable">
        <source>the USB devices cannot be watched</source>
        <translation>die USB-Geräte können nicht beobachtet werden</translation>
    </message>
    <message id="Cli_Err_No_Camera_Matches">
        <source>no camera matches --device %1</source>
        <translation>keine Kamera passt zu --device %1</translation>
    </message>
    <message id="Cli_Word_No_Firmware_Long">
        <source>no firmware</source>
        <translation>keine Firmware</translation>
    </message>
    <message id="Cli_Prompt_Update_All_One">
        <source>Update the firmware of 1 camera? Do not unplug it until it is done. [y/N] </source>
        <translation>Die Firmware von 1 Kamera aktualisieren? Trennen Sie sie nicht, bevor sie fertig ist. [j/N] </translation>
    </message>
    <message id="Cli_Prompt_Update_All_Many">
        <source>Update the firmware of %1 cameras? Do not unplug them until they are done. [y/N] </source>
        <translation>Die Firmware von %1 Kameras aktualisieren? Trennen Sie sie nicht, bevor sie fertig sind. [j/N] </translation>
    </message>
    <message id="Cli_Msg_Update_All_Cancelled">
        <source>Update cancelled; no camera was touched.</source>
        <translation>Aktualisierung abgebrochen; keine Kamera wurde verändert.</translation>
    </message>
    <message id="Cli_Err_Update_All_Attention">
        <source>%1 of %2 written cameras verified; cameras needing attention: %3. Reconnect each on its port and run %4.</source>
        <translation>%1 von %2 beschriebenen Kameras geprüft; Kameras, die Aufmerksamkeit brauchen: %3. Schließen Sie jede an ihrem Port neu an und führen Sie %4 aus.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Completed_One">
        <source>The 1 written camera was updated and verified.</source>
        <translation>Die 1 beschriebene Kamera wurde aktualisiert und geprüft.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Completed_Many">
        <source>All %1 written cameras updated and verified.</source>
        <translation>Alle %1 beschriebenen Kameras wurden aktualisiert und geprüft.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Interrupt_Warning">
        <source>Stopping now leaves the cameras being written partly written, and they may not start. The updates go on; press Ctrl-C again to stop anyway.</source>
        <translation>Ein Abbruch jetzt lässt die Kameras, die gerade beschrieben werden, teilweise beschrieben zurück, und sie starten dann womöglich nicht. Die Aktualisierungen laufen weiter; drücken Sie noch einmal Strg-C, um trotzdem abzubrechen.</translation>
    </message>
    <message id="Cli_Err_Update_All_Interrupted">
        <source>stopped while cameras were being written; they are partly written and may not start. To recover, keep them attached and run &apos;camfw update --all&apos; again.</source>
        <translation>beim Schreiben der Kameras abgebrochen; sie sind teilweise beschrieben und starten womöglich nicht. Lassen Sie sie zur Wiederherstellung angeschlossen und führen Sie &apos;camfw update --all&apos; erneut aus.</translation>
    </message>
    <message id="Cli_Msg_Station_Ready">
        <source>Station ready: plug in the cameras. Ctrl-C stops.</source>
        <translation>Station bereit: Schließen Sie die Kameras an. Strg-C beendet.</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In">
        <source>%1: plugged in</source>
        <translation>%1: angeschlossen</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In_Firmware">
        <source>%1: plugged in, firmware %2</source>
        <translation>%1: angeschlossen, Firmware %2</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In_Writing">
        <source>%1: plugged in, firmware %2, writing %3 (%4)</source>
        <translation>%1: angeschlossen, Firmware %2, schreibe %3 (%4)</translation>
    </message>
    <message id="Cli_Err_Station_Log">
        <source>camfw station: the line of %1 could not be written to the log: %2</source>
        <translation>camfw station: die Zeile von %1 konnte nicht ins Protokoll geschrieben werden: %2</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_One">
        <source>Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it.</source>
        <translation>Beenden: Es werden keine Kameras mehr angenommen. Warte auf 1 Kamera, die gerade beschrieben wird; trennen Sie sie nicht.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_Many">
        <source>Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them.</source>
        <translation>Beenden: Es werden keine Kameras mehr angenommen. Warte auf %1 Kameras, die gerade beschrieben werden; trennen Sie sie nicht.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_One_Interrupted">
        <source>Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it. Press Ctrl-C again to stop at once and leave it partly written.</source>
        <translation>Beenden: Es werden keine Kameras mehr angenommen. Warte auf 1 Kamera, die gerade beschrieben wird; trennen Sie sie nicht. Drücken Sie noch einmal Strg-C, um sofort abzubrechen und sie teilweise beschrieben zu lassen.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_Many_Interrupted">
        <source>Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them. Press Ctrl-C again to stop at once and leave them partly written.</source>
        <translation>Beenden: Es werden keine Kameras mehr angenommen. Warte auf %1 Kameras, die gerade beschrieben werden; trennen Sie sie nicht. Drücken Sie noch einmal Strg-C, um sofort abzubrechen und sie teilweise beschrieben zu lassen.</translation>
    </message>
    <message id="Cli_Err_Station_Interrupted_One">
        <source>stopped while 1 camera was being written; it is partly written and may not start. Plug it in again with the station running to repair it.</source>
        <translation>beim Schreiben von 1 Kamera abgebrochen; sie ist teilweise beschrieben und startet womöglich nicht. Schließen Sie sie bei laufender Station erneut an, um sie zu reparieren.</translation>
    </message>
    <message id="Cli_Err_Station_Interrupted_Many">
        <source>stopped while %1 cameras were being written; they are partly written and may not start. Plug them in again with the station running to repair them.</source>
        <translation>beim Schreiben von %1 Kameras abgebrochen; sie sind teilweise beschrieben und starten womöglich nicht. Schließen Sie sie bei laufender Station erneut an, um sie zu reparieren.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopped_One">
        <source>Station stopped: 1 camera done, %1 updated, %2 needing attention.</source>
        <translation>Station beendet: 1 Kamera fertig, %1 aktualisiert, %2 brauchen Aufmerksamkeit.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopped_Many">
        <source>Station stopped: %1 cameras done, %2 updated, %3 needing attention.</source>
        <translation>Station beendet: %1 Kameras fertig, %2 aktualisiert, %3 brauchen Aufmerksamkeit.</translation>
    </message>
    <message id="Cli_Label_Camera">
        <source>%1 (%2:%3, %4)</source>
        <translation>%1 (%2:%3, %4)</translation>
    </message>
    <message id="Cli_Label_Camera_Serial">
        <source>%1 (%2:%3, %4, serial %5)</source>
        <translation>%1 (%2:%3, %4, Seriennummer %5)</translation>
    </message>
    <message id="Cli_State_Judging">
        <source>judging</source>
        <translation>wird geprüft</translation>
    </message>
    <message id="Cli_State_Starting">
        <source>Starting</source>
        <translation>Start</translation>
    </message>
    <message id="Cli_Line_Looking_At_Camera">
        <source>%1: looking at the camera</source>
        <translation>%1: die Kamera wird untersucht</translation>
    </message>
    <message id="Cli_List_No_Camera">
        <source>No camera attached.</source>
        <translation>Keine Kamera angeschlossen.</translation>
    </message>
    <message id="Cli_List_No_Camera_One_Device">
        <source>No camera attached (1 USB device, none could be opened as a camera).</source>
        <translation>Keine Kamera angeschlossen (1 USB-Gerät, keines konnte als Kamera geöffnet werden).</translation>
    </message>
    <message id="Cli_List_No_Camera_Devices">
        <source>No camera attached (%1 USB devices, none could be opened as a camera).</source>
        <translation>Keine Kamera angeschlossen (%1 USB-Geräte, keines konnte als Kamera geöffnet werden).</translation>
    </message>
    <message id="Cli_List_No_Match_One">
        <source>No attached camera matches --device %1 (1 camera attached: &apos;camfw list&apos; shows them).</source>
        <translation>Keine angeschlossene Kamera passt zu --device %1 (1 Kamera angeschlossen: &apos;camfw list&apos; zeigt sie).</translation>
    </message>
    <message id="Cli_List_No_Match_Many">
        <source>No attached camera matches --device %1 (%2 cameras attached: &apos;camfw list&apos; shows them).</source>
        <translation>Keine angeschlossene Kamera passt zu --device %1 (%2 Kameras angeschlossen: &apos;camfw list&apos; zeigt sie).</translation>
    </message>
    <message id="Cli_List_Header_Port">
        <source>PORT</source>
        <translation>PORT</translation>
    </message>
    <message id="Cli_List_Header_Family">
        <source>FAMILY</source>
        <translation>FAMILIE</translation>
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
        <translation>SERIENNR.</translation>
    </message>
    <message id="Cli_List_Header_Product">
        <source>PRODUCT</source>
        <translation>PRODUKT</translation>
    </message>
    <message id="Cli_Word_Unreadable">
        <source>unreadable</source>
        <translation>unlesbar</translation>
    </message>
    <message id="Cli_Word_Yes">
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message id="Cli_Word_No">
        <source>no</source>
        <translation>nein</translation>
    </message>
    <message id="Cli_Catalogue_Resources">
        <source>resources:    %1</source>
        <translation>Ressourcen:   %1</translation>
    </message>
    <message id="Cli_Catalogue_Source">
        <source>source:       %1</source>
        <translation>Quelle:       %1</translation>
    </message>
    <message id="Cli_Catalogue_Force_Update">
        <source>force update: %1</source>
        <translation>Erzwingen:    %1</translation>
    </message>
    <message id="Cli_Catalogue_Trust_One">
        <source>trust:        1 key file in %1, %2 given</source>
        <translation>Vertrauen:    1 Schlüsseldatei in %1, %2 angegeben</translation>
    </message>
    <message id="Cli_Catalogue_Trust_Many">
        <source>trust:        %1 key files in %2, %3 given</source>
        <translation>Vertrauen:    %1 Schlüsseldateien in %2, %3 angegeben</translation>
    </message>
    <message id="Cli_Catalogue_Signature">
        <source>signature:    %1</source>
        <translation>Signatur:     %1</translation>
    </message>
    <message id="Cli_Catalogue_Comment">
        <source>comment:      %1</source>
        <translation>Kommentar:    %1</translation>
    </message>
    <message id="Cli_Catalogue_Images">
        <source>images:       %1</source>
        <translation>Images:       %1</translation>
    </message>
    <message id="Cli_Catalogue_Image_Sflash">
        <source>%1 bytes  version %2  vid %3  pid %4</source>
        <translation>%1 Bytes  Version %2  VID %3  PID %4</translation>
    </message>
    <message id="Cli_Catalogue_Image_Eeprom">
        <source>%1 bytes  EEPROM image, version %2</source>
        <translation>%1 Bytes  EEPROM-Image, Version %2</translation>
    </message>
    <message id="Cli_Catalogue_Image_No_Header">
        <source>%1 bytes  no serial-flash header</source>
        <translation>%1 Bytes  kein Serial-Flash-Header</translation>
    </message>
    <message id="Cli_Fleet_Completed">
        <source>updated to firmware %1 and verified in %2 s</source>
        <translation>auf Firmware %1 aktualisiert und in %2 s geprüft</translation>
    </message>
    <message id="Cli_Fleet_Failed">
        <source>the update failed</source>
        <translation>die Aktualisierung ist fehlgeschlagen</translation>
    </message>
    <message id="Cli_Fleet_Failed_Removed">
        <source>%1: the camera was removed during the update</source>
        <translation>%1: die Kamera wurde während der Aktualisierung entfernt</translation>
    </message>
    <message id="Cli_Fleet_Up_To_Date">
        <source>up to date (firmware %1)</source>
        <translation>aktuell (Firmware %1)</translation>
    </message>
    <message id="Cli_Fleet_No_Image">
        <source>the catalogue has no firmware for this camera&apos;s chip</source>
        <translation>der Katalog hat keine Firmware für den Chip dieser Kamera</translation>
    </message>
    <message id="Cli_Fleet_Unreadable">
        <source>could not be read; nothing was written</source>
        <translation>konnte nicht gelesen werden; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Fleet_Catalogue_Unavailable">
        <source>the firmware catalogue could not be opened; nothing was written</source>
        <translation>der Firmware-Katalog konnte nicht geöffnet werden; es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Fleet_Not_A_Camera">
        <source>not a serial-flash camera</source>
        <translation>keine Serial-Flash-Kamera</translation>
    </message>
    <message id="Cli_Line_Camera_State">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="Cli_Fragment_Repair_Command">
        <source>&apos;camfw update --device %1&apos; (port %2)</source>
        <translation>&apos;camfw update --device %1&apos; (Port %2)</translation>
    </message>
    <message id="Cli_Word_List_Then">
        <source>, then </source>
        <translation>, dann </translation>
    </message>
    <message id="Cli_Failure_Stage">
        <source>the update failed at the %1 stage (%2)</source>
        <translation>die Aktualisierung ist in der Phase %1 fehlgeschlagen (%2)</translation>
    </message>
    <message id="Cli_Failure_Stage_Context">
        <source>the update failed at the %1 stage (%2): %3</source>
        <translation>die Aktualisierung ist in der Phase %1 fehlgeschlagen (%2): %3</translation>
    </message>
    <message id="Cli_Failure_Stage_Refused">
        <source>the update failed at the %1 stage (%2): %3; the camera was not changed</source>
        <translation>die Aktualisierung ist in der Phase %1 fehlgeschlagen (%2): %3; die Kamera wurde nicht verändert</translation>
    </message>
    <message id="Cli_Failure_Removed">
        <source>the camera was removed during the update</source>
        <translation>die Kamera wurde während der Aktualisierung entfernt</translation>
    </message>
    <message id="Cli_Failure_Removed_At">
        <source>the camera was removed during the update, at address 0x%1</source>
        <translation>die Kamera wurde während der Aktualisierung entfernt, bei Adresse 0x%1</translation>
    </message>
    <message id="Cli_Failure_Flash_Differed">
        <source>the flash read back differed from the image, first</source>
        <translation>der zurückgelesene Flash-Inhalt wich vom Abbild ab</translation>
    </message>
    <message id="Cli_Failure_Flash_Differed_At">
        <source>the flash read back differed from the image, first at address 0x%1</source>
        <translation>der zurückgelesene Flash-Inhalt wich vom Abbild ab, zuerst bei Adresse 0x%1</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Differed">
        <source>the EEPROM read back differed from the image, first</source>
        <translation>der zurückgelesene EEPROM-Inhalt wich vom Abbild ab</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Differed_At">
        <source>the EEPROM read back differed from the image, first at address 0x%1</source>
        <translation>der zurückgelesene EEPROM-Inhalt wich vom Abbild ab, zuerst bei Adresse 0x%1</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable">
        <source>the flash could not be read back</source>
        <translation>der Flash-Speicher konnte nicht zurückgelesen werden</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_At">
        <source>the flash could not be read back at address 0x%1</source>
        <translation>der Flash-Speicher konnte bei Adresse 0x%1 nicht zurückgelesen werden</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_Status">
        <source>the flash could not be read back (a USB request failed: %1)</source>
        <translation>der Flash-Speicher konnte nicht zurückgelesen werden (eine USB-Anfrage ist fehlgeschlagen: %1)</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_At_Status">
        <source>the flash could not be read back at address 0x%1 (a USB request failed: %2)</source>
        <translation>der Flash-Speicher konnte bei Adresse 0x%1 nicht zurückgelesen werden (eine USB-Anfrage ist fehlgeschlagen: %2)</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable">
        <source>the EEPROM could not be read back</source>
        <translation>das EEPROM konnte nicht zurückgelesen werden</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_At">
        <source>the EEPROM could not be read back at address 0x%1</source>
        <translation>das EEPROM konnte bei Adresse 0x%1 nicht zurückgelesen werden</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_Status">
        <source>the EEPROM could not be read back (a USB request failed: %1)</source>
        <translation>das EEPROM konnte nicht zurückgelesen werden (eine USB-Anfrage ist fehlgeschlagen: %1)</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_At_Status">
        <source>the EEPROM could not be read back at address 0x%1 (a USB request failed: %2)</source>
        <translation>das EEPROM konnte bei Adresse 0x%1 nicht zurückgelesen werden (eine USB-Anfrage ist fehlgeschlagen: %2)</translation>
    </message>
    <message id="Cli_Failure_Request">
        <source>a USB request failed: %1</source>
        <translation>eine USB-Anfrage ist fehlgeschlagen: %1</translation>
    </message>
    <message id="Cli_Failure_Request_At">
        <source>a USB request failed: %1 at address 0x%2</source>
        <translation>eine USB-Anfrage ist fehlgeschlagen: %1 bei Adresse 0x%2</translation>
    </message>
    <message id="Cli_Failure_Unknown_Error">
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message id="Cli_Failure_Content_At">
        <source>every request went through, but the camera&apos;s content differed or it stayed busy at address 0x%1</source>
        <translation>jede Anfrage kam durch, aber der Inhalt der Kamera wich ab oder sie blieb beschäftigt, bei Adresse 0x%1</translation>
    </message>
    <message id="Cli_Choice_Nothing_Written">
        <source>nothing was written</source>
        <translation>es wurde nichts geschrieben</translation>
    </message>
    <message id="Cli_Choice_Nothing_Read">
        <source>nothing was read</source>
        <translation>es wurde nichts gelesen</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Flash">
        <source>No serial-flash camera is attached.</source>
        <translation>Es ist keine Serial-Flash-Kamera angeschlossen.</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Eeprom">
        <source>No EEPROM camera is attached.</source>
        <translation>Es ist keine EEPROM-Kamera angeschlossen.</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Any">
        <source>No camera is attached.</source>
        <translation>Es ist keine Kamera angeschlossen.</translation>
    </message>
    <message id="Cli_Choice_Attached_Flash">
        <source>Attached serial-flash cameras:</source>
        <translation>Angeschlossene Serial-Flash-Kameras:</translation>
    </message>
    <message id="Cli_Choice_Attached_Eeprom">
        <source>Attached EEPROM cameras:</source>
        <translation>Angeschlossene EEPROM-Kameras:</translation>
    </message>
    <message id="Cli_Choice_Attached_Any">
        <source>Attached cameras:</source>
        <translation>Angeschlossene Kameras:</translation>
    </message>
    <message id="Cli_Choice_Several_Flash">
        <source>%1 serial-flash cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 Serial-Flash-Kameras sind angeschlossen; die zu verwendende mit --device BUS:ADDR, VID:PID oder SERIENNUMMER angeben. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Eeprom">
        <source>%1 EEPROM cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 EEPROM-Kameras sind angeschlossen; die zu verwendende mit --device BUS:ADDR, VID:PID oder SERIENNUMMER angeben. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Any">
        <source>%1 cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 Kameras sind angeschlossen; die zu verwendende mit --device BUS:ADDR, VID:PID oder SERIENNUMMER angeben. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Flash">
        <source>%1 serial-flash cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 Serial-Flash-Kameras passen zu --device %2; die zu verwendende über BUS:ADDR oder Seriennummer angeben. %3.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Eeprom">
        <source>%1 EEPROM cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 EEPROM-Kameras passen zu --device %2; die zu verwendende über BUS:ADDR oder Seriennummer angeben. %3.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Any">
        <source>%1 cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 Kameras passen zu --device %2; die zu verwendende über BUS:ADDR oder Seriennummer angeben. %3.</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Flash">
        <source>%1 is attached but does not answer as a serial-flash camera; %2. %3</source>
        <translation>%1 ist angeschlossen, antwortet aber nicht als Serial-Flash-Kamera; %2. %3</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Eeprom">
        <source>%1 is attached but does not answer as an EEPROM camera; %2. %3</source>
        <translation>%1 ist angeschlossen, antwortet aber nicht als EEPROM-Kamera; %2. %3</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Any">
        <source>%1 is attached but does not answer as a camera; %2. %3</source>
        <translation>%1 ist angeschlossen, antwortet aber nicht als Kamera; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Flash">
        <source>no serial-flash camera matches --device %1; %2. %3</source>
        <translation>keine Serial-Flash-Kamera passt zu --device %1; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Eeprom">
        <source>no EEPROM camera matches --device %1; %2. %3</source>
        <translation>keine EEPROM-Kamera passt zu --device %1; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Any">
        <source>no camera matches --device %1; %2. %3</source>
        <translation>keine Kamera passt zu --device %1; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Flash">
        <source>no serial-flash camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>keine Serial-Flash-Kamera passt zu --device %1 (als Seriennummer verstanden: VID:PID nimmt je vier hexadezimale Ziffern, BUS:ADDR je eine bis drei Dezimalziffern); %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Eeprom">
        <source>no EEPROM camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>keine EEPROM-Kamera passt zu --device %1 (als Seriennummer verstanden: VID:PID nimmt je vier hexadezimale Ziffern, BUS:ADDR je eine bis drei Dezimalziffern); %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Any">
        <source>no camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>keine Kamera passt zu --device %1 (als Seriennummer verstanden: VID:PID nimmt je vier hexadezimale Ziffern, BUS:ADDR je eine bis drei Dezimalziffern); %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Camera">
        <source>no camera attached; %1</source>
        <translation>keine Kamera angeschlossen; %1</translation>
    </message>
    <message id="Cli_Choice_No_Camera_Silent">
        <source>no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME); %1</source>
        <translation>keine Kamera angeschlossen (kein Gerät hat als Serial-Flash-Kamera geantwortet; für eine EEPROM-Kamera --family eeprom --image NAME angeben); %1</translation>
    </message>
    <message id="Cli_Choice_No_Eeprom_Camera">
        <source>no EEPROM camera attached (attached: %1); %2</source>
        <translation>keine EEPROM-Kamera angeschlossen (angeschlossen: %1); %2</translation>
    </message>
    <message id="Cli_Choice_No_Usb_Device">
        <source>no USB device</source>
        <translation>kein USB-Gerät</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Flash">
        <source>the serial-flash camera %1 could not be opened again; %2</source>
        <translation>die Serial-Flash-Kamera %1 konnte nicht erneut geöffnet werden; %2</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Eeprom">
        <source>the EEPROM camera %1 could not be opened again; %2</source>
        <translation>die EEPROM-Kamera %1 konnte nicht erneut geöffnet werden; %2</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Any">
        <source>the camera %1 could not be opened again; %2</source>
        <translation>die Kamera %1 konnte nicht erneut geöffnet werden; %2</translation>
    </message>
    <message id="Cli_Choice_Line_Unanswered">
        <source>(did not answer the chip-id exchange)</source>
        <translation>(hat auf den Chip-ID-Austausch nicht geantwortet)</translation>
    </message>
    <message id="Cli_Choice_Line_Eeprom">
        <source>(EEPROM camera)</source>
        <translation>(EEPROM-Kamera)</translation>
    </message>
    <message id="Cli_Choice_Line_Flash">
        <source>(serial-flash camera)</source>
        <translation>(Serial-Flash-Kamera)</translation>
    </message>
    <message id="List_Row_Camera">
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message id="List_Row_Title_Serial">
        <source>%1, serial %2</source>
        <translation>%1, Seriennummer %2</translation>
    </message>
    <message id="List_Row_Title_Port">
        <source>%1, port %2</source>
        <translation>%1, Anschluss %2</translation>
    </message>
    <message id="List_Versions">
        <source>Firmware %1, catalogue %2</source>
        <translation>Firmware %1, Katalog %2</translation>
    </message>
    <message id="List_Versions_No_Image">
        <source>Firmware %1, none in the catalogue</source>
        <translation>Firmware %1, keine im Katalog</translation>
    </message>
    <message id="List_Versions_No_Firmware">
        <source>No working firmware, catalogue %1</source>
        <translation>Keine funktionierende Firmware, Katalog %1</translation>
    </message>
    <message id="List_Versions_Catalogue">
        <source>Catalogue %1</source>
        <translation>Katalog %1</translation>
    </message>
    <message id="List_State_Judging">
        <source>Reading the camera…</source>
        <translation>Die Kamera wird gelesen…</translation>
    </message>
    <message id="List_State_Offered">
        <source>Update offered</source>
        <translation>Aktualisierung verfügbar</translation>
    </message>
    <message id="List_State_Repair">
        <source>Its last update did not finish: writing it again is offered</source>
        <translation>Ihre letzte Aktualisierung wurde nicht abgeschlossen: erneutes Schreiben verfügbar</translation>
    </message>
    <message id="List_State_No_Firmware">
        <source>Installing the firmware is offered</source>
        <translation>Installation der Firmware verfügbar</translation>
    </message>
    <message id="List_State_Differs">
        <source>Differs from the catalogue image: writing it again is offered</source>
        <translation>Weicht vom Katalogabbild ab: erneutes Schreiben verfügbar</translation>
    </message>
    <message id="List_State_Up_To_Date">
        <source>Up to date</source>
        <translation>Aktuell</translation>
    </message>
    <message id="List_State_No_Image">
        <source>No firmware for its chip in the catalogue</source>
        <translation>Keine Firmware für ihren Chip im Katalog</translation>
    </message>
    <message id="List_State_Unreadable">
        <source>Could not be read: please reconnect it</source>
        <translation>Konnte nicht gelesen werden: Bitte schließen Sie sie erneut an</translation>
    </message>
    <message id="List_State_Catalogue_Unavailable">
        <source>Nothing can be offered: the firmware catalogue could not be opened</source>
        <translation>Nichts verfügbar: Der Firmware-Katalog konnte nicht geöffnet werden</translation>
    </message>
    <message id="List_State_Starting">
        <source>Waiting to start…</source>
        <translation>Wartet auf den Beginn…</translation>
    </message>
    <message id="List_State_Progress">
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message id="List_State_Verified">
        <source>Verified: firmware %1 installed</source>
        <translation>Geprüft: Firmware %1 installiert</translation>
    </message>
    <message id="List_State_Verified_Plain">
        <source>Verified</source>
        <translation>Geprüft</translation>
    </message>
    <message id="List_State_Failed">
        <source>The update failed while %1</source>
        <translation>Die Aktualisierung ist beim %1 fehlgeschlagen</translation>
    </message>
    <message id="List_State_Failed_Plain">
        <source>The update failed</source>
        <translation>Die Aktualisierung ist fehlgeschlagen</translation>
    </message>
    <message id="List_State_Replug_Serial">
        <source>Removed while it was being written: plug in the camera with serial %1 again</source>
        <translation>Während des Schreibens entfernt: Schließen Sie die Kamera mit der Seriennummer %1 wieder an</translation>
    </message>
    <message id="List_State_Replug_Port">
        <source>Removed while it was being written: plug it in again at port %1</source>
        <translation>Während des Schreibens entfernt: Schließen Sie sie wieder am Anschluss %1 an</translation>
    </message>
    <message id="List_Heading_Offered_One">
        <source>One camera can be updated. Press the button to update it.</source>
        <translation>Eine Kamera kann aktualisiert werden. Drücken Sie die Schaltfläche, um sie zu aktualisieren.</translation>
    </message>
    <message id="List_Heading_Offered_Many">
        <source>%1 cameras can be updated. Press the button to update them all.</source>
        <translation>%1 Kameras können aktualisiert werden. Drücken Sie die Schaltfläche, um alle zu aktualisieren.</translation>
    </message>
    <message id="List_Heading_Writing_One">
        <source>Updating one camera. Please do not unplug it or close this window…</source>
        <translation>Eine Kamera wird aktualisiert. Bitte trennen Sie sie nicht und schließen Sie dieses Fenster nicht…</translation>
    </message>
    <message id="List_Heading_Writing_Many">
        <source>Updating %1 cameras. Please do not unplug them or close this window…</source>
        <translation>%1 Kameras werden aktualisiert. Bitte trennen Sie sie nicht und schließen Sie dieses Fenster nicht…</translation>
    </message>
    <message id="List_Heading_Failed">
        <source>An update failed. Press the button to check the camera again.</source>
        <translation>Eine Aktualisierung ist fehlgeschlagen. Drücken Sie die Schaltfläche, um die Kamera erneut zu prüfen.</translation>
    </message>
    <message id="List_Heading_Replug">
        <source>A camera was removed while it was being written. Plug it back in: it will be offered the repair.</source>
        <translation>Eine Kamera wurde während des Schreibens entfernt. Schließen Sie sie wieder an: Das erneute Schreiben wird dann angeboten.</translation>
    </message>
    <message id="List_Heading_Judging">
        <source>Reading the cameras…</source>
        <translation>Die Kameras werden gelesen…</translation>
    </message>
    <message id="List_Heading_Verified">
        <source>The updates have been installed and verified. Please reconnect the cameras.</source>
        <translation>Die Aktualisierungen wurden installiert und geprüft. Bitte schließen Sie die Kameras erneut an.</translation>
    </message>
    <message id="List_Heading_Nothing_Offered">
        <source>No attached camera needs an update.</source>
        <translation>Keine angeschlossene Kamera braucht eine Aktualisierung.</translation>
    </message>
    <message id="List_Confirm_One">
        <source>Update the firmware of one camera now?</source>
        <translation>Die Firmware einer Kamera jetzt aktualisieren?</translation>
    </message>
    <message id="List_Confirm_Many">
        <source>Update the firmware of %1 cameras now?</source>
        <translation>Die Firmware von %1 Kameras jetzt aktualisieren?</translation>
    </message>
    <message id="List_Confirm_Warning">
        <source>They are written at the same time. Do not unplug any of them or close this window until the update has finished. An interrupted update can leave a camera unusable.</source>
        <translation>Sie werden gleichzeitig beschrieben. Trennen Sie keine davon und schließen Sie dieses Fenster nicht, bis die Aktualisierung abgeschlossen ist. Eine unterbrochene Aktualisierung kann eine Kamera unbrauchbar machen.</translation>
    </message>
    <message id="Accessible_Camera_List">
        <source>Attached cameras</source>
        <translation>Angeschlossene Kameras</translation>
    </message>
</context>
</TS>

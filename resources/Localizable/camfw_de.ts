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
        <translation>die Kamera konnte nicht gelesen werden (%1:%2); schließen Sie sie neu an und führen Sie 'camfw update' erneut aus. Es wurde nichts geschrieben.</translation>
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
        <translation>die Kamera hat keinen Firmware-Header, mit dem der Chip-Typ von %1 verglichen werden kann; 'camfw update' installiert das Katalog-Image für ihren Chip; es wurde nichts geschrieben</translation>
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
        <translation>beim Schreiben der Kamera abgebrochen; sie ist teilweise beschrieben und startet womöglich nicht. Lassen Sie sie zur Wiederherstellung angeschlossen und führen Sie '%1' erneut aus.</translation>
    </message>
    <message id="Cli_Err_Failed_Again">
        <source>%1. Reconnect the camera and run &apos;%2&apos; again.</source>
        <translation>%1. Schließen Sie die Kamera neu an und führen Sie '%2' erneut aus.</translation>
    </message>
    <message id="Cli_Err_Failed_Removed_Again">
        <source>%1: the camera was removed during the update. Reconnect the camera and run &apos;%2&apos; again.</source>
        <translation>%1: die Kamera wurde während der Aktualisierung entfernt. Schließen Sie die Kamera neu an und führen Sie '%2' erneut aus.</translation>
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
</context>
</TS>

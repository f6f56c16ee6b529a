<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name></name>
    <message id="Application_Title">
        <source>Camera Firmware Updater</source>
        <translation>Mise à jour du micrologiciel de caméra</translation>
    </message>
    <message id="Button_Update">
        <source>Update Firmware</source>
        <translation>Mettre à jour le micrologiciel</translation>
    </message>
    <message id="Button_OK">
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message id="Button_Cancel">
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message id="Status_Msg_Please_Connect_Your_Cam">
        <source>Please connect your camera.</source>
        <translation>Veuillez brancher votre caméra.</translation>
    </message>
    <message id="Status_Msg_Proceed_To_Update">
        <source>Update the camera&apos;s firmware now?</source>
        <translation>Mettre à jour le micrologiciel de la caméra maintenant ?</translation>
    </message>
    <message id="Status_Msg_Proceed_To_Update_Warning">
        <source>Do not unplug the camera or close this window until the update has finished. An interrupted update can leave the camera unusable.</source>
        <translation>Ne débranchez pas la caméra et ne fermez pas cette fenêtre avant la fin de la mise à jour. Une mise à jour interrompue peut rendre la caméra inutilisable.</translation>
    </message>
    <message id="Status_Msg_Update_In_Progress">
        <source>Updating the firmware. Please do not unplug the camera...</source>
        <translation>Mise à jour du micrologiciel. Veuillez ne pas débrancher la caméra...</translation>
    </message>
    <message id="Status_Msg_Update_Completed">
        <source>Firmware %1 has been installed. Please reconnect your camera.</source>
        <translation>Le micrologiciel %1 a été installé. Veuillez rebrancher votre caméra.</translation>
    </message>
    <message id="Status_Msg_Ready_To_Update">
        <source>%1 is ready to be updated.</source>
        <translation>%1 est prête à être mise à jour.</translation>
    </message>
    <message id="Status_Msg_New_Firmware_Available">
        <source>New firmware %1 is available (the camera has %2).</source>
        <translation>Un nouveau micrologiciel %1 est disponible (la caméra a %2).</translation>
    </message>
    <message id="Status_Msg_Already_Up_To_Date">
        <source>%1 already has firmware %2. There is no newer firmware for it in %3.</source>
        <translation>%1 a déjà le micrologiciel %2. %3 ne propose pas de micrologiciel plus récent pour elle.</translation>
    </message>
    <message id="Status_Msg_Update_Failed">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Please reconnect the camera and try again.</source>
        <translation>La mise à jour du micrologiciel a échoué pendant l&apos;étape : %1. La caméra risque de ne pas fonctionner tant qu&apos;elle n&apos;est pas mise à jour. Veuillez rebrancher la caméra et réessayer.</translation>
    </message>
    <message id="Status_Msg_Repair_Not_Recorded">
        <source>This update could not be recorded on this computer: if it is cut short, the camera will not be recognised here for a repair.</source>
        <translation>Cette mise à jour n’a pas pu être enregistrée sur cet ordinateur : si elle est interrompue, la caméra n’y sera pas reconnue pour une réparation.</translation>
    </message>
    <message id="Update_Stage_Erase">
        <source>erasing the flash</source>
        <translation>effacement de la mémoire flash</translation>
    </message>
    <message id="Update_Stage_Program">
        <source>writing the firmware</source>
        <translation>écriture du micrologiciel</translation>
    </message>
    <message id="Update_Stage_Verify">
        <source>verifying the firmware</source>
        <translation>vérification du micrologiciel</translation>
    </message>
    <message id="Update_Stage_EEPROM_Write">
        <source>writing the EEPROM</source>
        <translation>écriture de l&apos;EEPROM</translation>
    </message>
    <message id="Update_Stage_EEPROM_Verify">
        <source>verifying the EEPROM</source>
        <translation>vérification de l&apos;EEPROM</translation>
    </message>
    <message id="Status_Msg_Close_While_Updating">
        <source>The camera&apos;s firmware is being written. Closing the window now would leave the camera unusable: please wait until the update has finished.</source>
        <translation>Le micrologiciel de la caméra est en cours d&apos;écriture. Fermer la fenêtre maintenant rendrait la caméra inutilisable : veuillez attendre la fin de la mise à jour.</translation>
    </message>
    <message id="Status_Msg_Repair_Needed">
        <source>The last firmware update of this camera did not finish. Press the button to write firmware %1 to it again.</source>
        <translation>La dernière mise à jour du micrologiciel de cette caméra ne s&apos;est pas terminée. Appuyez sur le bouton pour y écrire de nouveau le micrologiciel %1.</translation>
    </message>
    <message id="Status_Msg_No_Firmware_On_Camera">
        <source>This camera has no working firmware, most likely because an earlier update did not finish. Press the button to install firmware %1.</source>
        <translation>Cette caméra n&apos;a pas de micrologiciel fonctionnel, probablement parce qu&apos;une mise à jour précédente ne s&apos;est pas terminée. Appuyez sur le bouton pour installer le micrologiciel %1.</translation>
    </message>
    <message id="Status_Msg_Camera_Unreadable">
        <source>The camera could not be read. Please reconnect it.</source>
        <translation>La caméra n&apos;a pas pu être lue. Veuillez la rebrancher.</translation>
    </message>
    <message id="Status_Msg_Catalogue_Unavailable">
        <source>The firmware catalogue could not be opened, so no firmware can be offered. Please reinstall the application.</source>
        <translation>Le catalogue de micrologiciels n&apos;a pas pu être ouvert : aucun micrologiciel ne peut être proposé. Veuillez réinstaller l&apos;application.</translation>
    </message>
    <message id="Status_Msg_Stage_Erasing">
        <source>Erasing…</source>
        <translation>Effacement…</translation>
    </message>
    <message id="Status_Msg_Stage_Writing">
        <source>Writing…</source>
        <translation>Écriture…</translation>
    </message>
    <message id="Status_Msg_Stage_Verifying">
        <source>Verifying…</source>
        <translation>Vérification…</translation>
    </message>
    <message id="Button_Try_Again">
        <source>Try again</source>
        <translation>Réessayer</translation>
    </message>
    <message id="Alert_Title_Question">
        <source>Camera Firmware Updater</source>
        <translation>Mise à jour du micrologiciel de caméra</translation>
    </message>
    <message id="Alert_Title_Critical">
        <source>Camera Firmware Updater</source>
        <translation>Mise à jour du micrologiciel de caméra</translation>
    </message>
    <message id="Alert_Title_Warning">
        <source>Camera Firmware Updater</source>
        <translation>Mise à jour du micrologiciel de caméra</translation>
    </message>
    <message id="Alert_Title_Informational">
        <source>Camera Firmware Updater</source>
        <translation>Mise à jour du micrologiciel de caméra</translation>
    </message>
    <message id="Alert_Camera_Removed_Button">
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message id="Alert_Camera_Removed_Message">
        <source>The camera was removed while it was being written.</source>
        <translation>La caméra a été retirée pendant son écriture.</translation>
    </message>
    <message id="Alert_Camera_Removed_Informative">
        <source>It may not work until its firmware is written again. Plug it back in: the updater will offer to write it again.</source>
        <translation>Elle risque de ne pas fonctionner tant que son micrologiciel n’est pas réécrit. Rebranchez-la : le programme proposera de l’écrire à nouveau.</translation>
    </message>
    <message id="Status_Msg_Update_Failed_Try_Again">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Press Try again to write it again.</source>
        <translation>La mise à jour du micrologiciel a échoué pendant l’étape : %1. La caméra risque de ne pas fonctionner tant qu’elle n’est pas mise à jour. Cliquez sur « Réessayer » pour l’écrire à nouveau.</translation>
    </message>
    <message id="Status_Msg_No_Image_For_Chip">
        <source>%1 has firmware %2. The firmware catalogue holds no firmware for its chip, so none can be offered.</source>
        <translation>%1 a le micrologiciel %2. Le catalogue ne contient aucun micrologiciel pour sa puce : aucun ne peut être proposé.</translation>
    </message>
    <message id="Status_Msg_Close_While_Stage">
        <source>The update is %1 right now. Closing the window would leave the camera unusable: please wait until the update has finished.</source>
        <translation>La mise à jour en est à l’étape : %1. Fermer la fenêtre maintenant rendrait la caméra inutilisable : veuillez attendre la fin de la mise à jour.</translation>
    </message>
    <message id="Accessible_Status_Text">
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message id="Accessible_Progress_Ring">
        <source>Update progress</source>
        <translation>Progression de la mise à jour</translation>
    </message>
    <message id="Status_Msg_Catalogue_Refused">
        <source>The firmware catalogue could not be opened, so no firmware can be offered: %1</source>
        <translation>Le catalogue de micrologiciels n&apos;a pas pu être ouvert, aucun micrologiciel ne peut donc être proposé : %1</translation>
    </message>
    <message id="Cli_Msg_Proceed_To_Update_Warning">
        <source>Do not unplug the camera or stop camfw until the update has finished. An interrupted update can leave the camera unusable.</source>
        <translation>Ne débranchez pas la caméra et n&apos;interrompez pas camfw avant la fin de la mise à jour. Une mise à jour interrompue peut rendre la caméra inutilisable.</translation>
    </message>
    <message id="Cli_Msg_Repair_Needed">
        <source>The last firmware update of this camera did not finish. Firmware %1 can be written to it again.</source>
        <translation>La dernière mise à jour du micrologiciel de cette caméra ne s&apos;est pas terminée. Le micrologiciel %1 peut y être écrit de nouveau.</translation>
    </message>
    <message id="Cli_Msg_No_Firmware_On_Camera">
        <source>This camera has no working firmware, most likely because an earlier update did not finish. Firmware %1 can be installed.</source>
        <translation>Cette caméra n&apos;a pas de micrologiciel fonctionnel, probablement parce qu&apos;une mise à jour précédente ne s&apos;est pas terminée. Le micrologiciel %1 peut être installé.</translation>
    </message>
    <message id="Cli_Msg_Already_Up_To_Date">
        <source>%1 already has firmware %2. There is no newer firmware for it in the catalogue.</source>
        <translation>%1 a déjà le micrologiciel %2. Le catalogue ne contient pas de micrologiciel plus récent pour elle.</translation>
    </message>
    <message id="Cli_Msg_Update_Failed">
        <source>The firmware update failed while %1. The camera may not work until it is updated. Keep it attached and run the command again.</source>
        <translation>La mise à jour du micrologiciel a échoué pendant %1. La caméra risque de ne pas fonctionner tant qu&apos;elle n&apos;est pas mise à jour. Laissez-la branchée et relancez la commande.</translation>
    </message>
    <message id="Cli_Msg_Camera_Removed">
        <source>It may not work until its firmware is written again. Plug it back in and run the command again: it offers to write it again.</source>
        <translation>Elle risque de ne pas fonctionner tant que son micrologiciel n&apos;est pas réécrit. Rebranchez-la et relancez la commande : elle proposera de le réécrire.</translation>
    </message>
    <message id="Cli_Line_Camera">
        <source>Camera %1 (%2), chip %3, firmware %4</source>
        <translation>Caméra %1 (%2), puce %3, micrologiciel %4</translation>
    </message>
    <message id="Cli_Word_No_Firmware">
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message id="Cli_Line_Catalogue_Image">
        <source>Catalogue image %1, firmware %2</source>
        <translation>Image du catalogue %1, micrologiciel %2</translation>
    </message>
    <message id="Cli_Line_Image_File">
        <source>Image file %1, firmware %2</source>
        <translation>Fichier image %1, micrologiciel %2</translation>
    </message>
    <message id="Cli_Msg_Nothing_To_Do">
        <source>Nothing to do.</source>
        <translation>Rien à faire.</translation>
    </message>
    <message id="Cli_Msg_Update_Completed_In">
        <source>Update completed in %1 s.</source>
        <translation>Mise à jour terminée en %1 s.</translation>
    </message>
    <message id="Cli_Msg_Update_Cancelled">
        <source>Update cancelled; the camera was not touched.</source>
        <translation>Mise à jour annulée ; la caméra n&apos;a pas été modifiée.</translation>
    </message>
    <message id="Cli_Msg_Interrupt_Warning">
        <source>Stopping now leaves the camera partly written, and it may not start. The update goes on; press Ctrl-C again to stop anyway.</source>
        <translation>Arrêter maintenant laisse la caméra partiellement écrite, et elle risque de ne pas démarrer. La mise à jour continue ; appuyez de nouveau sur Ctrl-C pour arrêter quand même.</translation>
    </message>
    <message id="Status_Msg_Differs_From_Catalogue">
        <source>The firmware on this camera differs from the catalogue image of version %1, most likely because an earlier update was cut off at its very end. Press the button to write it again.</source>
        <translation>Le micrologiciel de cette caméra diffère de l’image du catalogue en version %1, probablement parce qu’une mise à jour précédente a été interrompue tout à la fin. Cliquez sur le bouton pour l’écrire à nouveau.</translation>
    </message>
    <message id="Cli_Err_Catalogue_Unopened">
        <source>the firmware catalogue could not be opened: %1; nothing was written</source>
        <translation>le catalogue de micrologiciels n’a pas pu être ouvert : %1 ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Err_No_Camera">
        <source>no camera attached</source>
        <translation>aucune caméra branchée</translation>
    </message>
    <message id="Cli_Err_No_Camera_Silent">
        <source>no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME)</source>
        <translation>aucune caméra branchée (aucun appareil n’a répondu comme une caméra à mémoire flash série ; pour une caméra à EEPROM, utilisez --family eeprom --image NOM)</translation>
    </message>
    <message id="Cli_Err_Unreadable">
        <source>could not read the camera (%1:%2); reconnect it and run &apos;camfw update&apos; again. Nothing was written.</source>
        <translation>la caméra n’a pas pu être lue (%1:%2) ; rebranchez-la et relancez &apos;camfw update&apos;. Rien n’a été écrit.</translation>
    </message>
    <message id="Cli_Msg_No_Repair_Recorded">
        <source>No unfinished update is recorded for this camera.</source>
        <translation>Aucune mise à jour inachevée n’est enregistrée pour cette caméra.</translation>
    </message>
    <message id="Cli_Msg_Reinstalling">
        <source>Reinstalling firmware %1 as asked.</source>
        <translation>Réinstallation du micrologiciel %1, comme demandé.</translation>
    </message>
    <message id="Cli_Err_No_Image_For_Chip_Id">
        <source>the catalogue has no firmware for chip id 0x%1; nothing was written</source>
        <translation>le catalogue n’a pas de micrologiciel pour l’identifiant de puce 0x%1 ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Err_No_Image_For_Chip">
        <source>the catalogue has no firmware image for %1; nothing was written</source>
        <translation>le catalogue n’a pas d’image de micrologiciel pour %1 ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Err_Refused_Ids">
        <source>%1 is meant for cameras %2, and this camera is %3; nothing was written</source>
        <translation>%1 est destiné aux caméras %2, et cette caméra est %3 ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Err_Refused_Unknown_Chip">
        <source>the camera&apos;s chip id 0x%1 is not one this updater knows; nothing was written</source>
        <translation>l’identifiant de puce 0x%1 de la caméra n’est pas connu de ce programme ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Err_Refused_No_Header">
        <source>the camera carries no firmware header to compare the chip type of %1 with; &apos;camfw update&apos; installs the catalogue&apos;s image for its chip; nothing was written</source>
        <translation>la caméra ne porte aucun en-tête de micrologiciel auquel comparer le type de puce de %1 ; &apos;camfw update&apos; installe l’image du catalogue pour sa puce ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Err_Refused_Chip_Type">
        <source>%1 has chip type %2, and the camera&apos;s firmware chip type %3; nothing was written</source>
        <translation>%1 a le type de puce %2, et le micrologiciel de la caméra le type de puce %3 ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Msg_Installing">
        <source>Installing %1, firmware %2, meant for %3 (chip type %4).</source>
        <translation>Installation de %1, micrologiciel %2, destiné à %3 (type de puce %4).</translation>
    </message>
    <message id="Cli_Err_No_Image_Named">
        <source>the catalogue has no image named %1 (it has: %2)</source>
        <translation>le catalogue n’a pas d’image nommée %1 (il a : %2)</translation>
    </message>
    <message id="Cli_Word_No_Images">
        <source>none</source>
        <translation>aucune</translation>
    </message>
    <message id="Cli_Line_Eeprom_Camera">
        <source>EEPROM camera %1 (%2:%3), firmware %4</source>
        <translation>Caméra à EEPROM %1 (%2:%3), micrologiciel %4</translation>
    </message>
    <message id="Cli_Line_Catalogue_Image_Size">
        <source>Catalogue image %1, firmware %2, %3 bytes</source>
        <translation>Image du catalogue %1, micrologiciel %2, %3 octets</translation>
    </message>
    <message id="Cli_Err_No_Terminal_To_Confirm">
        <source>no terminal to confirm the update on, so nothing was written; run with --yes to update without asking</source>
        <translation>aucun terminal pour confirmer la mise à jour, donc rien n’a été écrit ; lancez avec --yes pour mettre à jour sans confirmation</translation>
    </message>
    <message id="Cli_Err_Interrupted">
        <source>stopped while the camera was being written; it is partly written and may not start. To recover, keep it attached and run &apos;%1&apos; again.</source>
        <translation>arrêté pendant l’écriture de la caméra ; elle est en partie écrite et risque de ne pas démarrer. Pour la récupérer, laissez-la branchée et relancez &apos;%1&apos;.</translation>
    </message>
    <message id="Cli_Err_Failed_Again">
        <source>%1. Reconnect the camera and run &apos;%2&apos; again.</source>
        <translation>%1. Rebranchez la caméra et relancez &apos;%2&apos;.</translation>
    </message>
    <message id="Cli_Err_Failed_Removed_Again">
        <source>%1: the camera was removed during the update. Reconnect the camera and run &apos;%2&apos; again.</source>
        <translation>%1 : la caméra a été débranchée pendant la mise à jour. Rebranchez la caméra et relancez &apos;%2&apos;.</translation>
    </message>
    <message id="Cli_Progress_Seconds_Left">
        <source>about %1 s left</source>
        <translation>encore environ %1 s</translation>
    </message>
    <message id="Cli_Progress_Minutes_Left">
        <source>about %1 min %2 s left</source>
        <translation>encore environ %1 min %2 s</translation>
    </message>
    <message id="Cli_Prompt_Confirm">
        <source>%1? [y/N] </source>
        <translation>%1 ? [o/N] </translation>
    </message>
    <message id="Cli_Answers_Yes">
        <source>y|yes</source>
        <translation>o|oui</translation>
    </message>
    <message id="Cli_Err_Usb_Unwatchable">
        <source>the USB devices cannot be watched</source>
        <translation>les périphériques USB ne peuvent pas être surveillés</translation>
    </message>
    <message id="Cli_Err_No_Camera_Matches">
        <source>no camera matches --device %1</source>
        <translation>aucune caméra ne correspond à --device %1</translation>
    </message>
    <message id="Cli_Word_No_Firmware_Long">
        <source>no firmware</source>
        <translation>aucun micrologiciel</translation>
    </message>
    <message id="Cli_Prompt_Update_All_One">
        <source>Update the firmware of 1 camera? Do not unplug it until it is done. [y/N] </source>
        <translation>Mettre à jour le micrologiciel d’une caméra ? Ne la débranchez pas avant la fin. [o/N] </translation>
    </message>
    <message id="Cli_Prompt_Update_All_Many">
        <source>Update the firmware of %1 cameras? Do not unplug them until they are done. [y/N] </source>
        <translation>Mettre à jour le micrologiciel de %1 caméras ? Ne les débranchez pas avant la fin. [o/N] </translation>
    </message>
    <message id="Cli_Msg_Update_All_Cancelled">
        <source>Update cancelled; no camera was touched.</source>
        <translation>Mise à jour annulée ; aucune caméra n’a été modifiée.</translation>
    </message>
    <message id="Cli_Err_Update_All_Attention">
        <source>%1 of %2 written cameras verified; cameras needing attention: %3. Reconnect each on its port and run %4.</source>
        <translation>%1 caméras écrites sur %2 vérifiées ; caméras demandant votre attention : %3. Rebranchez chacune sur son port et lancez %4.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Completed_One">
        <source>The 1 written camera was updated and verified.</source>
        <translation>La caméra écrite a été mise à jour et vérifiée.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Completed_Many">
        <source>All %1 written cameras updated and verified.</source>
        <translation>Les %1 caméras écrites ont toutes été mises à jour et vérifiées.</translation>
    </message>
    <message id="Cli_Msg_Update_All_Interrupt_Warning">
        <source>Stopping now leaves the cameras being written partly written, and they may not start. The updates go on; press Ctrl-C again to stop anyway.</source>
        <translation>Arrêter maintenant laisse les caméras en cours d’écriture en partie écrites, et elles risquent de ne pas démarrer. Les mises à jour continuent ; appuyez de nouveau sur Ctrl-C pour arrêter quand même.</translation>
    </message>
    <message id="Cli_Err_Update_All_Interrupted">
        <source>stopped while cameras were being written; they are partly written and may not start. To recover, keep them attached and run &apos;camfw update --all&apos; again.</source>
        <translation>arrêté pendant l’écriture des caméras ; elles sont en partie écrites et risquent de ne pas démarrer. Pour les récupérer, laissez-les branchées et relancez &apos;camfw update --all&apos;.</translation>
    </message>
    <message id="Cli_Msg_Station_Ready">
        <source>Station ready: plug in the cameras. Ctrl-C stops.</source>
        <translation>Station prête : branchez les caméras. Ctrl-C arrête.</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In">
        <source>%1: plugged in</source>
        <translation>%1 : branchée</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In_Firmware">
        <source>%1: plugged in, firmware %2</source>
        <translation>%1 : branchée, micrologiciel %2</translation>
    </message>
    <message id="Cli_Line_Station_Plugged_In_Writing">
        <source>%1: plugged in, firmware %2, writing %3 (%4)</source>
        <translation>%1 : branchée, micrologiciel %2, écriture de %3 (%4)</translation>
    </message>
    <message id="Cli_Err_Station_Log">
        <source>camfw station: the line of %1 could not be written to the log: %2</source>
        <translation>camfw station : la ligne de %1 n’a pas pu être écrite dans le journal : %2</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_One">
        <source>Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it.</source>
        <translation>Arrêt : plus aucune caméra n’est prise. Attente d’une caméra en cours d’écriture ; ne la débranchez pas.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_Many">
        <source>Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them.</source>
        <translation>Arrêt : plus aucune caméra n’est prise. Attente de %1 caméras en cours d’écriture ; ne les débranchez pas.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_One_Interrupted">
        <source>Stopping: no more cameras are taken. Waiting for 1 camera being written; do not unplug it. Press Ctrl-C again to stop at once and leave it partly written.</source>
        <translation>Arrêt : plus aucune caméra n’est prise. Attente d’une caméra en cours d’écriture ; ne la débranchez pas. Appuyez de nouveau sur Ctrl-C pour arrêter tout de suite et la laisser en partie écrite.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopping_Many_Interrupted">
        <source>Stopping: no more cameras are taken. Waiting for %1 cameras being written; do not unplug them. Press Ctrl-C again to stop at once and leave them partly written.</source>
        <translation>Arrêt : plus aucune caméra n’est prise. Attente de %1 caméras en cours d’écriture ; ne les débranchez pas. Appuyez de nouveau sur Ctrl-C pour arrêter tout de suite et les laisser en partie écrites.</translation>
    </message>
    <message id="Cli_Err_Station_Interrupted_One">
        <source>stopped while 1 camera was being written; it is partly written and may not start. Plug it in again with the station running to repair it.</source>
        <translation>arrêté pendant l’écriture d’une caméra ; elle est en partie écrite et risque de ne pas démarrer. Rebranchez-la, la station lancée, pour la réparer.</translation>
    </message>
    <message id="Cli_Err_Station_Interrupted_Many">
        <source>stopped while %1 cameras were being written; they are partly written and may not start. Plug them in again with the station running to repair them.</source>
        <translation>arrêté pendant l’écriture de %1 caméras ; elles sont en partie écrites et risquent de ne pas démarrer. Rebranchez-les, la station lancée, pour les réparer.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopped_One">
        <source>Station stopped: 1 camera done, %1 updated, %2 needing attention.</source>
        <translation>Station arrêtée : 1 caméra traitée, %1 mise à jour, %2 demandant votre attention.</translation>
    </message>
    <message id="Cli_Msg_Station_Stopped_Many">
        <source>Station stopped: %1 cameras done, %2 updated, %3 needing attention.</source>
        <translation>Station arrêtée : %1 caméras traitées, %2 mises à jour, %3 demandant votre attention.</translation>
    </message>
    <message id="Cli_Label_Camera">
        <source>%1 (%2:%3, %4)</source>
        <translation>%1 (%2:%3, %4)</translation>
    </message>
    <message id="Cli_Label_Camera_Serial">
        <source>%1 (%2:%3, %4, serial %5)</source>
        <translation>%1 (%2:%3, %4, numéro de série %5)</translation>
    </message>
    <message id="Cli_State_Judging">
        <source>judging</source>
        <translation>examen en cours</translation>
    </message>
    <message id="Cli_State_Starting">
        <source>Starting</source>
        <translation>Démarrage</translation>
    </message>
    <message id="Cli_Line_Looking_At_Camera">
        <source>%1: looking at the camera</source>
        <translation>%1 : examen de la caméra</translation>
    </message>
    <message id="Cli_List_No_Camera">
        <source>No camera attached.</source>
        <translation>Aucune caméra branchée.</translation>
    </message>
    <message id="Cli_List_No_Camera_One_Device">
        <source>No camera attached (1 USB device, none could be opened as a camera).</source>
        <translation>Aucune caméra branchée (1 périphérique USB, aucun n’a pu être ouvert comme caméra).</translation>
    </message>
    <message id="Cli_List_No_Camera_Devices">
        <source>No camera attached (%1 USB devices, none could be opened as a camera).</source>
        <translation>Aucune caméra branchée (%1 périphériques USB, aucun n’a pu être ouvert comme caméra).</translation>
    </message>
    <message id="Cli_List_No_Match_One">
        <source>No attached camera matches --device %1 (1 camera attached: &apos;camfw list&apos; shows them).</source>
        <translation>Aucune caméra branchée ne correspond à --device %1 (1 caméra branchée : &apos;camfw list&apos; l’affiche).</translation>
    </message>
    <message id="Cli_List_No_Match_Many">
        <source>No attached camera matches --device %1 (%2 cameras attached: &apos;camfw list&apos; shows them).</source>
        <translation>Aucune caméra branchée ne correspond à --device %1 (%2 caméras branchées : &apos;camfw list&apos; les affiche).</translation>
    </message>
    <message id="Cli_List_Header_Port">
        <source>PORT</source>
        <translation>PORT</translation>
    </message>
    <message id="Cli_List_Header_Family">
        <source>FAMILY</source>
        <translation>FAMILLE</translation>
    </message>
    <message id="Cli_List_Header_Chip">
        <source>CHIP</source>
        <translation>PUCE</translation>
    </message>
    <message id="Cli_List_Header_Firmware">
        <source>FIRMWARE</source>
        <translation>MICROLOGICIEL</translation>
    </message>
    <message id="Cli_List_Header_Serial">
        <source>SERIAL</source>
        <translation>N° SÉRIE</translation>
    </message>
    <message id="Cli_List_Header_Product">
        <source>PRODUCT</source>
        <translation>PRODUIT</translation>
    </message>
    <message id="Cli_Word_Unreadable">
        <source>unreadable</source>
        <translation>illisible</translation>
    </message>
    <message id="Cli_Word_Yes">
        <source>yes</source>
        <translation>oui</translation>
    </message>
    <message id="Cli_Word_No">
        <source>no</source>
        <translation>non</translation>
    </message>
    <message id="Cli_Catalogue_Resources">
        <source>resources:    %1</source>
        <translation>ressources :         %1</translation>
    </message>
    <message id="Cli_Catalogue_Source">
        <source>source:       %1</source>
        <translation>source :             %1</translation>
    </message>
    <message id="Cli_Catalogue_Force_Update">
        <source>force update: %1</source>
        <translation>mise à jour forcée : %1</translation>
    </message>
    <message id="Cli_Catalogue_Trust_One">
        <source>trust:        1 key file in %1, %2 given</source>
        <translation>confiance :          1 fichier de clé dans %1, %2 donnée(s)</translation>
    </message>
    <message id="Cli_Catalogue_Trust_Many">
        <source>trust:        %1 key files in %2, %3 given</source>
        <translation>confiance :          %1 fichiers de clé dans %2, %3 donnée(s)</translation>
    </message>
    <message id="Cli_Catalogue_Signature">
        <source>signature:    %1</source>
        <translation>signature :          %1</translation>
    </message>
    <message id="Cli_Catalogue_Comment">
        <source>comment:      %1</source>
        <translation>commentaire :        %1</translation>
    </message>
    <message id="Cli_Catalogue_Images">
        <source>images:       %1</source>
        <translation>images :             %1</translation>
    </message>
    <message id="Cli_Catalogue_Image_Sflash">
        <source>%1 bytes  version %2  vid %3  pid %4</source>
        <translation>%1 octets  version %2  vid %3  pid %4</translation>
    </message>
    <message id="Cli_Catalogue_Image_Eeprom">
        <source>%1 bytes  EEPROM image, version %2</source>
        <translation>%1 octets  image d’EEPROM, version %2</translation>
    </message>
    <message id="Cli_Catalogue_Image_No_Header">
        <source>%1 bytes  no serial-flash header</source>
        <translation>%1 octets  pas d’en-tête de mémoire flash série</translation>
    </message>
    <message id="Cli_Fleet_Completed">
        <source>updated to firmware %1 and verified in %2 s</source>
        <translation>mis à jour vers le micrologiciel %1 et vérifié en %2 s</translation>
    </message>
    <message id="Cli_Fleet_Failed">
        <source>the update failed</source>
        <translation>la mise à jour a échoué</translation>
    </message>
    <message id="Cli_Fleet_Failed_Removed">
        <source>%1: the camera was removed during the update</source>
        <translation>%1 : la caméra a été débranchée pendant la mise à jour</translation>
    </message>
    <message id="Cli_Fleet_Up_To_Date">
        <source>up to date (firmware %1)</source>
        <translation>à jour (micrologiciel %1)</translation>
    </message>
    <message id="Cli_Fleet_No_Image">
        <source>the catalogue has no firmware for this camera&apos;s chip</source>
        <translation>le catalogue n’a pas de micrologiciel pour la puce de cette caméra</translation>
    </message>
    <message id="Cli_Fleet_Unreadable">
        <source>could not be read; nothing was written</source>
        <translation>n’a pas pu être lue ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Fleet_Catalogue_Unavailable">
        <source>the firmware catalogue could not be opened; nothing was written</source>
        <translation>le catalogue de micrologiciels n’a pas pu être ouvert ; rien n’a été écrit</translation>
    </message>
    <message id="Cli_Fleet_Not_A_Camera">
        <source>not a serial-flash camera</source>
        <translation>pas une caméra à mémoire flash série</translation>
    </message>
    <message id="Cli_Line_Camera_State">
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message id="Cli_Fragment_Repair_Command">
        <source>&apos;camfw update --device %1&apos; (port %2)</source>
        <translation>&apos;camfw update --device %1&apos; (port %2)</translation>
    </message>
    <message id="Cli_Word_List_Then">
        <source>, then </source>
        <translation>, puis </translation>
    </message>
    <message id="Cli_Failure_Stage">
        <source>the update failed at the %1 stage (%2)</source>
        <translation>la mise à jour a échoué à l’étape %1 (%2)</translation>
    </message>
    <message id="Cli_Failure_Stage_Context">
        <source>the update failed at the %1 stage (%2): %3</source>
        <translation>la mise à jour a échoué à l’étape %1 (%2) : %3</translation>
    </message>
    <message id="Cli_Failure_Stage_Refused">
        <source>the update failed at the %1 stage (%2): %3; the camera was not changed</source>
        <translation>la mise à jour a échoué à l’étape %1 (%2) : %3 ; la caméra n’a pas été modifiée</translation>
    </message>
    <message id="Cli_Failure_Removed">
        <source>the camera was removed during the update</source>
        <translation>la caméra a été retirée pendant la mise à jour</translation>
    </message>
    <message id="Cli_Failure_Removed_At">
        <source>the camera was removed during the update, at address 0x%1</source>
        <translation>la caméra a été retirée pendant la mise à jour, à l’adresse 0x%1</translation>
    </message>
    <message id="Cli_Failure_Flash_Differed">
        <source>the flash read back differed from the image, first</source>
        <translation>le contenu de la mémoire flash relu différait de l’image</translation>
    </message>
    <message id="Cli_Failure_Flash_Differed_At">
        <source>the flash read back differed from the image, first at address 0x%1</source>
        <translation>le contenu de la mémoire flash relu différait de l’image, d’abord à l’adresse 0x%1</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Differed">
        <source>the EEPROM read back differed from the image, first</source>
        <translation>le contenu de l’EEPROM relu différait de l’image</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Differed_At">
        <source>the EEPROM read back differed from the image, first at address 0x%1</source>
        <translation>le contenu de l’EEPROM relu différait de l’image, d’abord à l’adresse 0x%1</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable">
        <source>the flash could not be read back</source>
        <translation>la mémoire flash n’a pas pu être relue</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_At">
        <source>the flash could not be read back at address 0x%1</source>
        <translation>la mémoire flash n’a pas pu être relue à l’adresse 0x%1</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_Status">
        <source>the flash could not be read back (a USB request failed: %1)</source>
        <translation>la mémoire flash n’a pas pu être relue (une requête USB a échoué : %1)</translation>
    </message>
    <message id="Cli_Failure_Flash_Unreadable_At_Status">
        <source>the flash could not be read back at address 0x%1 (a USB request failed: %2)</source>
        <translation>la mémoire flash n’a pas pu être relue à l’adresse 0x%1 (une requête USB a échoué : %2)</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable">
        <source>the EEPROM could not be read back</source>
        <translation>l’EEPROM n’a pas pu être relue</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_At">
        <source>the EEPROM could not be read back at address 0x%1</source>
        <translation>l’EEPROM n’a pas pu être relue à l’adresse 0x%1</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_Status">
        <source>the EEPROM could not be read back (a USB request failed: %1)</source>
        <translation>l’EEPROM n’a pas pu être relue (une requête USB a échoué : %1)</translation>
    </message>
    <message id="Cli_Failure_Eeprom_Unreadable_At_Status">
        <source>the EEPROM could not be read back at address 0x%1 (a USB request failed: %2)</source>
        <translation>l’EEPROM n’a pas pu être relue à l’adresse 0x%1 (une requête USB a échoué : %2)</translation>
    </message>
    <message id="Cli_Failure_Request">
        <source>a USB request failed: %1</source>
        <translation>une requête USB a échoué : %1</translation>
    </message>
    <message id="Cli_Failure_Request_At">
        <source>a USB request failed: %1 at address 0x%2</source>
        <translation>une requête USB a échoué : %1 à l’adresse 0x%2</translation>
    </message>
    <message id="Cli_Failure_Unknown_Error">
        <source>unknown error</source>
        <translation>erreur inconnue</translation>
    </message>
    <message id="Cli_Failure_Content_At">
        <source>every request went through, but the camera&apos;s content differed or it stayed busy at address 0x%1</source>
        <translation>chaque requête a abouti, mais le contenu de la caméra différait ou elle restait occupée, à l’adresse 0x%1</translation>
    </message>
    <message id="Cli_Choice_Nothing_Written">
        <source>nothing was written</source>
        <translation>rien n’a été écrit</translation>
    </message>
    <message id="Cli_Choice_Nothing_Read">
        <source>nothing was read</source>
        <translation>rien n’a été lu</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Flash">
        <source>No serial-flash camera is attached.</source>
        <translation>Aucune caméra à mémoire flash série n’est branchée.</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Eeprom">
        <source>No EEPROM camera is attached.</source>
        <translation>Aucune caméra à EEPROM n’est branchée.</translation>
    </message>
    <message id="Cli_Choice_None_Attached_Any">
        <source>No camera is attached.</source>
        <translation>Aucune caméra n’est branchée.</translation>
    </message>
    <message id="Cli_Choice_Attached_Flash">
        <source>Attached serial-flash cameras:</source>
        <translation>Caméras à mémoire flash série branchées :</translation>
    </message>
    <message id="Cli_Choice_Attached_Eeprom">
        <source>Attached EEPROM cameras:</source>
        <translation>Caméras à EEPROM branchées :</translation>
    </message>
    <message id="Cli_Choice_Attached_Any">
        <source>Attached cameras:</source>
        <translation>Caméras branchées :</translation>
    </message>
    <message id="Cli_Choice_Several_Flash">
        <source>%1 serial-flash cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 caméras à mémoire flash série sont branchées ; indiquez celle à utiliser avec --device BUS:ADDR, VID:PID ou NUMÉRO_DE_SÉRIE. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Eeprom">
        <source>%1 EEPROM cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 caméras à EEPROM sont branchées ; indiquez celle à utiliser avec --device BUS:ADDR, VID:PID ou NUMÉRO_DE_SÉRIE. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Any">
        <source>%1 cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. %2.</source>
        <translation>%1 caméras sont branchées ; indiquez celle à utiliser avec --device BUS:ADDR, VID:PID ou NUMÉRO_DE_SÉRIE. %2.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Flash">
        <source>%1 serial-flash cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 caméras à mémoire flash série correspondent à --device %2 ; indiquez celle à utiliser par son BUS:ADDR ou son numéro de série. %3.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Eeprom">
        <source>%1 EEPROM cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 caméras à EEPROM correspondent à --device %2 ; indiquez celle à utiliser par son BUS:ADDR ou son numéro de série. %3.</translation>
    </message>
    <message id="Cli_Choice_Several_Match_Any">
        <source>%1 cameras match --device %2; name the one to use by its BUS:ADDR or serial number. %3.</source>
        <translation>%1 caméras correspondent à --device %2 ; indiquez celle à utiliser par son BUS:ADDR ou son numéro de série. %3.</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Flash">
        <source>%1 is attached but does not answer as a serial-flash camera; %2. %3</source>
        <translation>%1 est branché mais ne répond pas comme une caméra à mémoire flash série ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Eeprom">
        <source>%1 is attached but does not answer as an EEPROM camera; %2. %3</source>
        <translation>%1 est branché mais ne répond pas comme une caméra à EEPROM ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_Does_Not_Answer_Any">
        <source>%1 is attached but does not answer as a camera; %2. %3</source>
        <translation>%1 est branché mais ne répond pas comme une caméra ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Flash">
        <source>no serial-flash camera matches --device %1; %2. %3</source>
        <translation>aucune caméra à mémoire flash série ne correspond à --device %1 ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Eeprom">
        <source>no EEPROM camera matches --device %1; %2. %3</source>
        <translation>aucune caméra à EEPROM ne correspond à --device %1 ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Any">
        <source>no camera matches --device %1; %2. %3</source>
        <translation>aucune caméra ne correspond à --device %1 ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Flash">
        <source>no serial-flash camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>aucune caméra à mémoire flash série ne correspond à --device %1 (compris comme un numéro de série : VID:PID prend quatre chiffres hexadécimaux chacun, BUS:ADDR un à trois chiffres décimaux chacun) ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Eeprom">
        <source>no EEPROM camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>aucune caméra à EEPROM ne correspond à --device %1 (compris comme un numéro de série : VID:PID prend quatre chiffres hexadécimaux chacun, BUS:ADDR un à trois chiffres décimaux chacun) ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Match_Serial_Any">
        <source>no camera matches --device %1 (taken as a serial number: VID:PID takes four hexadecimal digits each, BUS:ADDR one to three decimal digits each); %2. %3</source>
        <translation>aucune caméra ne correspond à --device %1 (compris comme un numéro de série : VID:PID prend quatre chiffres hexadécimaux chacun, BUS:ADDR un à trois chiffres décimaux chacun) ; %2. %3</translation>
    </message>
    <message id="Cli_Choice_No_Camera">
        <source>no camera attached; %1</source>
        <translation>aucune caméra branchée ; %1</translation>
    </message>
    <message id="Cli_Choice_No_Camera_Silent">
        <source>no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use --family eeprom --image NAME); %1</source>
        <translation>aucune caméra branchée (aucun appareil n’a répondu comme une caméra à mémoire flash série ; pour une caméra à EEPROM, utilisez --family eeprom --image NOM) ; %1</translation>
    </message>
    <message id="Cli_Choice_No_Eeprom_Camera">
        <source>no EEPROM camera attached (attached: %1); %2</source>
        <translation>aucune caméra à EEPROM branchée (branchés : %1) ; %2</translation>
    </message>
    <message id="Cli_Choice_No_Usb_Device">
        <source>no USB device</source>
        <translation>aucun appareil USB</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Flash">
        <source>the serial-flash camera %1 could not be opened again; %2</source>
        <translation>la caméra à mémoire flash série %1 n’a pas pu être rouverte ; %2</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Eeprom">
        <source>the EEPROM camera %1 could not be opened again; %2</source>
        <translation>la caméra à EEPROM %1 n’a pas pu être rouverte ; %2</translation>
    </message>
    <message id="Cli_Choice_Not_Reopened_Any">
        <source>the camera %1 could not be opened again; %2</source>
        <translation>la caméra %1 n’a pas pu être rouverte ; %2</translation>
    </message>
    <message id="Cli_Choice_Line_Unanswered">
        <source>(did not answer the chip-id exchange)</source>
        <translation>(n’a pas répondu à l’échange d’identifiant de puce)</translation>
    </message>
    <message id="Cli_Choice_Line_Eeprom">
        <source>(EEPROM camera)</source>
        <translation>(caméra à EEPROM)</translation>
    </message>
    <message id="Cli_Choice_Line_Flash">
        <source>(serial-flash camera)</source>
        <translation>(caméra à mémoire flash série)</translation>
    </message>
    <message id="List_Row_Camera">
        <source>Camera</source>
        <translation>Caméra</translation>
    </message>
    <message id="List_Row_Title_Serial">
        <source>%1, serial %2</source>
        <translation>%1, numéro de série %2</translation>
    </message>
    <message id="List_Row_Title_Port">
        <source>%1, port %2</source>
        <translation>%1, port %2</translation>
    </message>
    <message id="List_Versions">
        <source>Firmware %1, catalogue %2</source>
        <translation>Micrologiciel %1, catalogue %2</translation>
    </message>
    <message id="List_Versions_No_Image">
        <source>Firmware %1, none in the catalogue</source>
        <translation>Micrologiciel %1, aucun dans le catalogue</translation>
    </message>
    <message id="List_Versions_No_Firmware">
        <source>No working firmware, catalogue %1</source>
        <translation>Aucun micrologiciel en état de marche, catalogue %1</translation>
    </message>
    <message id="List_Versions_Catalogue">
        <source>Catalogue %1</source>
        <translation>Catalogue %1</translation>
    </message>
    <message id="List_State_Judging">
        <source>Reading the camera…</source>
        <translation>Lecture de la caméra…</translation>
    </message>
    <message id="List_State_Offered">
        <source>Update offered</source>
        <translation>Mise à jour proposée</translation>
    </message>
    <message id="List_State_Repair">
        <source>Its last update did not finish: writing it again is offered</source>
        <translation>Sa dernière mise à jour n’a pas abouti : une nouvelle écriture est proposée</translation>
    </message>
    <message id="List_State_No_Firmware">
        <source>Installing the firmware is offered</source>
        <translation>L’installation du micrologiciel est proposée</translation>
    </message>
    <message id="List_State_Differs">
        <source>Differs from the catalogue image: writing it again is offered</source>
        <translation>Diffère de l’image du catalogue : une nouvelle écriture est proposée</translation>
    </message>
    <message id="List_State_Up_To_Date">
        <source>Up to date</source>
        <translation>À jour</translation>
    </message>
    <message id="List_State_No_Image">
        <source>No firmware for its chip in the catalogue</source>
        <translation>Aucun micrologiciel pour sa puce dans le catalogue</translation>
    </message>
    <message id="List_State_Unreadable">
        <source>Could not be read: please reconnect it</source>
        <translation>N’a pas pu être lue : veuillez la rebrancher</translation>
    </message>
    <message id="List_State_Catalogue_Unavailable">
        <source>Nothing can be offered: the firmware catalogue could not be opened</source>
        <translation>Rien ne peut être proposé : le catalogue de micrologiciels n’a pas pu être ouvert</translation>
    </message>
    <message id="List_State_Starting">
        <source>Waiting to start…</source>
        <translation>En attente du début…</translation>
    </message>
    <message id="List_State_Progress">
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message id="List_State_Verified">
        <source>Verified: firmware %1 installed</source>
        <translation>Vérifiée : micrologiciel %1 installé</translation>
    </message>
    <message id="List_State_Verified_Plain">
        <source>Verified</source>
        <translation>Vérifiée</translation>
    </message>
    <message id="List_State_Failed">
        <source>The update failed while %1</source>
        <translation>La mise à jour a échoué à l’étape : %1</translation>
    </message>
    <message id="List_State_Failed_Plain">
        <source>The update failed</source>
        <translation>La mise à jour a échoué</translation>
    </message>
    <message id="List_State_Replug_Serial">
        <source>Removed while it was being written: plug in the camera with serial %1 again</source>
        <translation>Retirée pendant l’écriture : rebranchez la caméra de numéro de série %1</translation>
    </message>
    <message id="List_State_Replug_Port">
        <source>Removed while it was being written: plug it in again at port %1</source>
        <translation>Retirée pendant l’écriture : rebranchez-la sur le port %1</translation>
    </message>
    <message id="List_Heading_Offered_One">
        <source>One camera can be updated. Press the button to update it.</source>
        <translation>Une caméra peut être mise à jour. Appuyez sur le bouton pour la mettre à jour.</translation>
    </message>
    <message id="List_Heading_Offered_Many">
        <source>%1 cameras can be updated. Press the button to update them all.</source>
        <translation>%1 caméras peuvent être mises à jour. Appuyez sur le bouton pour les mettre toutes à jour.</translation>
    </message>
    <message id="List_Heading_Writing_One">
        <source>Updating one camera. Please do not unplug it or close this window…</source>
        <translation>Mise à jour d’une caméra. Veuillez ne pas la débrancher ni fermer cette fenêtre…</translation>
    </message>
    <message id="List_Heading_Writing_Many">
        <source>Updating %1 cameras. Please do not unplug them or close this window…</source>
        <translation>Mise à jour de %1 caméras. Veuillez ne pas les débrancher ni fermer cette fenêtre…</translation>
    </message>
    <message id="List_Heading_Failed">
        <source>An update failed. Press the button to check the camera again.</source>
        <translation>Une mise à jour a échoué. Appuyez sur le bouton pour vérifier à nouveau la caméra.</translation>
    </message>
    <message id="List_Heading_Replug">
        <source>A camera was removed while it was being written. Plug it back in: it will be offered the repair.</source>
        <translation>Une caméra a été retirée pendant l’écriture. Rebranchez-la : une nouvelle écriture lui sera proposée.</translation>
    </message>
    <message id="List_Heading_Judging">
        <source>Reading the cameras…</source>
        <translation>Lecture des caméras…</translation>
    </message>
    <message id="List_Heading_Verified">
        <source>The updates have been installed and verified. Please reconnect the cameras.</source>
        <translation>Les mises à jour ont été installées et vérifiées. Veuillez rebrancher les caméras.</translation>
    </message>
    <message id="List_Heading_Nothing_Offered">
        <source>No attached camera needs an update.</source>
        <translation>Aucune caméra branchée n’a besoin d’une mise à jour.</translation>
    </message>
    <message id="List_Confirm_One">
        <source>Update the firmware of one camera now?</source>
        <translation>Mettre à jour le micrologiciel d’une caméra maintenant ?</translation>
    </message>
    <message id="List_Confirm_Many">
        <source>Update the firmware of %1 cameras now?</source>
        <translation>Mettre à jour le micrologiciel de %1 caméras maintenant ?</translation>
    </message>
    <message id="List_Confirm_Warning">
        <source>They are written at the same time. Do not unplug any of them or close this window until the update has finished. An interrupted update can leave a camera unusable.</source>
        <translation>Elles sont écrites en même temps. N’en débranchez aucune et ne fermez pas cette fenêtre avant la fin de la mise à jour. Une mise à jour interrompue peut rendre une caméra inutilisable.</translation>
    </message>
    <message id="Accessible_Camera_List">
        <source>Attached cameras</source>
        <translation>Caméras branchées</translation>
    </message>
</context>
</TS>

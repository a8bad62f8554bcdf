/*
 * Describes, for each group of the language file, which keys it may hold, their built-in English
 * texts and the places the texts go to. Small builders make one row from a key, a text and the
 * target names; a page function gathers the rows of a group, and the lookup at the end keeps all
 * groups in a hash built on first use. Message rows are generated from the shared key lists, so a
 * key added to such a list gets its row without a second edit. Nothing here applies a text; the
 * rows only say where it belongs.
 */
#include "config/language_keys.h"

#include "base/step_words.h"

#include <QHash>

namespace {
using K = LanguageTargetKind;

// A caption of a main-window control that the built-in language sets (or leaves to its form when the
// English text is empty).
LanguageKeyRow Caption(const char* key, const char* english, const char* name, const char* form = "iStart") {
    // The last field of the target follows from the English text: "sheet_otp" with "IC OTP" gives
    // true, "sheet_init_param" with an empty text gives false. The test reads the first character,
    // so the text may be empty but must not be null.
    return {key, english, {{K::Caption, form, name, *english != '\0'}}};
}

// Spreads one text over several controls of the same form, one target per name in the order given.
// The key "lbl_lead_angle_unit_0" fills two unit labels this way, so both show the same word and a
// language file needs one entry for them.
LanguageKeyRow Captions(const char* key, const char* english, std::initializer_list<const char*> names,
                        const char* form = "iStart") {
    LanguageKeyRow row{key, english, {}};
    for (const char* name : names)
        row.targets.append({K::Caption, form, name, *english != '\0'});
    return row;
}

// The text is kept under its key instead of being set on a control: the target has no form, and
// its name is the key itself. An empty English text gives a false flag here too, as for
// "scan_msg".
LanguageKeyRow Slot(const char* key, const char* english) {
    return {key, english, {{K::AreaSlot, QString(), key, *english != '\0'}}};
}

// A slot whose text also goes to controls, in that order.
LanguageKeyRow SlotAndCaptions(const char* key, const char* english, std::initializer_list<const char*> names,
                               const char* form = "iStart") {
    // The control targets are built first and the slot is put in front of them, so
    // "lbl_target_rpm" ends up with six targets: its slot, then the five point labels.
    LanguageKeyRow row = Captions(key, english, names, form);
    // The flag is a fixed true and does not follow the text as in Slot, so a row made here needs
    // an English text that is not empty. The existing rows all have one.
    row.targets.prepend({K::AreaSlot, QString(), key, true});
    return row;
}

// A hint has no built-in English text, so its flag is false and the built-in language leaves the
// control's hint alone. The form is fixed to iStart; a hint on another form would need a row
// written out or a further parameter.
LanguageKeyRow Hint(const char* key, const char* name) {
    return {key, QString(), {{K::Hint, "iStart", name, false}}};
}

// The first string is the key in the language file and the last one the control's name. They are
// often equal but not always: "btn_from_ic_otp->Caption" goes to btn_ic_otp and "lbl_file_cs" to
// lbl_files_cs. Changing one to look like the other would cut the link to the file or to the
// control.
QList<LanguageKeyRow> OtpPage() {
    // The rows from "otp_grid_address" on are slots, since their texts belong to no named control
    // here. The caption key "btn_from_ic_buffer_caption" is kept apart from "btn_from_ic_buffer",
    // which is a message key in MessageAreaKeys.
    return {
        Caption("sheet_popup_refresh_status", "Refresh Status", "RefreshStatus1"),
        Caption("sheet_popup_send_buffer", "Send To Buffer", "SendToBuffer1"),
        Caption("sheet_popup_send_all_to_buffer", "Send All To Buffer", "SendAllToBuffer1"),
        Caption("sheet_popup_check_AP_buffer", "Ap Buffer Check", "APBufferCheck1"),
        Caption("sheet_otp", "IC OTP", "sheet_otp"),
        Caption("sheet_speed", "Speed Curve", "sheet_speed"),
        Caption("sheet_pwm", "Output PWM and Waveform", "sheet_pwm"),
        Caption("sheet_motion", "Motion Control", "sheet_motion"),
        Caption("sheet_protection", "Protection", "sheet_protection"),
        Caption("sheet_init_param", "", "sheet_init_param"),
        Caption("sheet_flash", "Flash Tool", "sheet_flash"),
        Caption("sheet_register", "Register Access", "sheet_register"),
        Caption("group_load_para", "Load Parameters", "gb_load_parameters"),
        Caption("lbl_load_parameters", "From", "lbl_load_parameters"),
        Caption("btn_from_setting_file", "Setting File", "btn_from_setting_file"),
        Caption("btn_from_ic_buffer_caption", "Buffer", "btn_from_ic_buffer"),
        Caption("btn_from_ic_otp->Caption", "OTP", "btn_ic_otp"),
        Caption("btn_quadrel", "Quadrel", "btn_quadrel"),
        Caption("btn_clear", "Clear All", "btn_clear"),
        Caption("chkbox_use_last_dir", "Use Last Folder As Default", "chkbox_use_last_dir"),
        Caption("group_burn_compare", "Burn And Compare", "gb_burn_compare"),
        Caption("btn_burn", "Burn", "btn_burn"),
        Caption("btn_compare", "Compare", "btn_compare"),
        Caption("lbl_src", "Source", "lbl_src"),
        Caption("lbl_tgt", "Target", "lbl_tgt"),
        Caption("rdo_from_file", "File", "rdo_from_file"),
        Caption("rdo_from_buffer", "Buffer", "rdo_from_buffer"),
        Caption("rdo_from_otp", "OTP", "rdo_from_otp"),
        Caption("rdo_from_quadrel", "Quadrel", "rdo_from_quadrel"),
        Caption("rdo_to_file", "File", "rdo_to_file"),
        Caption("rdo_to_buffer", "Buffer", "rdo_to_buffer"),
        Caption("rdo_to_otp", "OTP", "rdo_to_otp"),
        Caption("rdo_to_quadrel", "Quadrel", "rdo_to_quadrel"),
        Caption("group_info_window", "Info Window", "gb_info_window"),
        Caption("lbl_setting_file", "Setting File Name", "lbl_setting_file_name"),
        Caption("lbl_checksum", "CheckSum", "lbl_checksum"),
        Caption("lbl_file_cs", "File", "lbl_files_cs"),
        Caption("lbl_buffer_cs", "Buffer", "lbl_buffer_cs"),
        Caption("lbl_otp_cs", "OTP", "lbl_otp_cs"),
        Caption("lbl_quadrel_cs", "Quadrel", "lbl_quadrel_cs"),
        Caption("btn_read_ic_info_caption", "Read IC Info", "btn_read_ic_info"),
        Caption("btn_write_ic_info_caption", "Write IC Info", "btn_write_ic_info"),
        Caption("btn_buzzer_off", "Buzzer Off", "btn_buzzer_off"),
        Slot("otp_grid_address", "Address"),
        Slot("otp_grid_file", "File"),
        Slot("otp_grid_ap_buffer", "AP Buffer"),
        Slot("otp_grid_ic_buffer", "IC Buffer"),
        Slot("otp_grid_otp", "IC OTP"),
        Slot("btn_power_on", "Power On"),
        Slot("btn_power_off", "Power Off"),
        Slot("msg_dc_12_on", "Turn DC 12V On!"),
        Slot("msg_dc_7p5V_on", "Turn DC 7.5V On!"),
        Slot("msg_dc_power_off", "Turn Power Off!"),
    };
}

QList<LanguageKeyRow> SpeedPage() {
    // The row is put together by hand because its slot differs from what SlotAndCaptions makes: it
    // comes after the caption, and the built-in language does not set it.
    LanguageKeyRow scan = Caption("btn_scan", "Scan(ms)", "btn_g_scan");
    // With the false flag "Scan(ms)" goes to the button alone; the slot gets its text from a
    // language file.
    scan.targets.append({K::AreaSlot, QString(), "btn_scan", false});
    // The five set points have two families of slots, speed_1_rpm to speed_5_rpm and speed_1_duty
    // to speed_5_duty, with one unit text for each family. The two output headings are likewise a
    // pair, one for open and one for closed loop. A change to one wording therefore usually has a
    // counterpart in the other.
    return {
        Caption("btn_curve_fitting", "CurveFitting", "btn_curve_fitting"),
        Caption("btn_close_2_open", "Close2Open", "btn_close_2_open"),
        Caption("lbl_speed_curve_mode", "Speed Curve Mode Select:", "lbl_speed_curve_mode"),
        Caption("lbl_low_speed_duty_index", "Low Speed Duty(LD)", "lbl_aLowSpeedDutyIndex"),
        Caption("lbl_low_speed_off_duty_index", "Low Speed Off Duty(LD_Off)", "lbl_aLowSpeedOffDutyIndex"),
        Caption("lbl_high_speed_duty_index", "High Speed Duty(HD)", "lbl_aHighSpeedDutyIndex"),
        Caption("lbl_input_pwm_setting", "Input PWM Duty Setting(%)", "lbl_g_input_pwm_setting"),
        Slot("lbl_open_output_pwm_setting", "Output(Duty%)"),
        Slot("lbl_close_output_pwm_setting", "Control Speed(RPM)"),
        scan,
        Slot("scan_msg", ""),
        Caption("chkbox_save_scan_log", "Save Scan Log", "cbox_g_save_scan_log"),
        Caption("btn_g_clear", "Clear", "btn_g_clear"),
        Caption("btn_g_import", "Import", "btn_g_import"),
        Caption("group_speed_curve", "Speed Curve", "gb_spd_params"),
        Slot("rpm_unit", "RPM  &&"),
        Slot("speed_1_rpm", "Set Point1 RPM && InputDuty:"),
        Slot("speed_2_rpm", "Set Point2 RPM && InputDuty:"),
        Slot("speed_3_rpm", "Set Point3 RPM && InputDuty:"),
        Slot("speed_4_rpm", "Set Point4 RPM && InputDuty:"),
        Slot("speed_5_rpm", "Set Point5 RPM && InputDuty:"),
        Slot("duty_unit", "%  &&"),
        Slot("speed_1_duty", "Set Point1 Duty && InputDuty:"),
        Slot("speed_2_duty", "Set Point2 Duty && InputDuty:"),
        Slot("speed_3_duty", "Set Point3 Duty && InputDuty:"),
        Slot("speed_4_duty", "Set Point4 Duty && InputDuty:"),
        Slot("speed_5_duty", "Set Point5 Duty && InputDuty:"),
        Caption("btn_spd_curve_refresh", "Refresh", "btn_spd_curve_refresh"),
        Caption("btn_spd_curve_wr2buf", "Wr Param To Buffer", "btn_spd_curve_wr2buf"),
        SlotAndCaptions("lbl_target_rpm", "Target RPM",
                        {"lbl_point1_target_rpm", "lbl_point2_target_rpm", "lbl_point3_target_rpm",
                         "lbl_point4_target_rpm", "lbl_point5_target_rpm"}),
    };
}

// All rows here are plain captions on iStart with a built-in text. The refresh button has the same
// English word as the one on the speed page but its own key, so a language file can word the two
// differently.
QList<LanguageKeyRow> WaveformPage() {
    return {
        Caption("group_pwm", "PWM", "gb_pwm"),
        Caption("group_waveform", "Waveform Control", "gb_waveform"),
        Caption("lbl_shrink", "Shrink", "lbl_shrink"),
        Caption("btn_pwm_refresh", "Refresh", "btn_pwm_refresh"),
        Caption("btn_pwm_write_2_buffer", "Write To Buffer", "btn_pwm_write_2_buffer"),
    };
}

// Two buttons of this page have a pair of texts. The text of "btn_duty_pwm_mode0" goes to the
// button and to a slot, that of "btn_duty_pwm_mode1" to a slot alone, so the button starts with
// the first wording and both can be looked up later. The keys "btn_read_back_speed_avg0" and
// "btn_read_back_speed_avg1" work the same way.
QList<LanguageKeyRow> MotionPage() {
    // The blank at the end of the "RPM " text is part of the caption.
    return {
        Caption("gb_pi_parameter", "PI Parameter", "gb_pi_parameter"),
        Caption("gb_hall_interface", "Hall Interface", "gb_hall_interface"),
        Caption("gb_fg_pwm_pin_setting", "FG & PWM Pin Setting", "gb_fg_pwm_pin_setting"),
        Caption("gb_soft_start", "Soft Start", "gb_soft_start"),
        Caption("gb_test_mode", "Test Mode", "gb_test_mode"),
        Caption("btn_disable_all_test_mode", "Disable All Test Mode", "btn_disable_all_test_mode"),
        Caption("btn_enable_duty_test_mode", "Enable Duty Test Mode", "btn_enable_duty_test_mode"),
        SlotAndCaptions("btn_duty_pwm_mode0", "Duty Mode", {"btn_duty_mode"}),
        Slot("btn_duty_pwm_mode1", "PWM Mode"),
        Caption("lbl_test_mode_duty", "Set Input Duty", "lbl_test_mode_duty"),
        Caption("btn_real_time_monitor", "Real Time Monitor", "btn_real_time_monitor"),
        Caption("gb_lead_angle", "Lead Angle", "gb_lead_angle"),
        Caption("lbl_lead_angle_max_speed", "Set Max Speed & Phase Angle:", "lbl_lead_angle_max_speed"),
        Caption("lbl_lead_angle_min_speed", "Set Min Speed & Phase Angle:", "lbl_lead_angle_min_speed"),
        Captions("lbl_lead_angle_unit_0", "RPM ", {"lbl_lead_angle_unit_0", "lbl_lead_angle_unit_1"}),
        Caption("btn_lead_angle_calculate", "Calculate", "btn_lead_angle_calculate"),
        Caption("btn_lead_angle_send", "Send", "btn_lead_angle_send"),
        Caption("gb_Monitor", "Monitor", "gb_monitor"),
        Caption("chkbox_eq_sign", "Signed EQ Monitor Value", "chkbox_eq_sign"),
        Caption("btn_read_back_eq", "Read Back EQ", "btn_read_back_eq"),
        Caption("btn_read_back_flag", "Read Back Flag", "btn_read_back_flag"),
        Caption("btn_clear_error_flag", "Clear Error Flag", "btn_clear_error_flag"),
        Caption("btn_read_back_speed", "Read Back Speed", "btn_read_back_speed"),
        Caption("btn_read_back_angle", "Read Back Angle", "btn_read_back_angle"),
        SlotAndCaptions("btn_read_back_speed_avg0", "Average Speed", {"btn_read_back_speed_avg"}),
        Slot("btn_read_back_speed_avg1", "Running"),
        Caption("lbl_current_target_speed", "Current/Target Speed", "lbl_current_target_speed"),
        Caption("lbl_current_lead_angle", "Current Lead Angle", "lbl_current_lead_angle"),
        Caption("lbl_current_target_speed_unit0", "RPM,Err-Rate", "lbl_current_target_speed_unit0"),
    };
}

// Key and control name are the same in all of these rows, and each has an English text, so the
// built-in language sets the whole page.
QList<LanguageKeyRow> ProtectPage() {
    return {
        Caption("gb_current_protect_parameter", "Current Protect Parameter", "gb_current_protect_parameter"),
        Caption("gb_tsd_protect_parameter", "TSD Protect Parameter", "gb_tsd_protect_parameter"),
        Caption("gb_lock_control_parameter", "Lock Control Prameter", "gb_lock_control_parameter"),
        Caption("gb_voltage_protect_parameter", "Voltage protect Parameter", "gb_voltage_protect_parameter"),
        Caption("gb_others_mode_parameter", "Others Mode Parameter", "gb_others_mode_parameter"),
    };
}

QList<LanguageKeyRow> MonitorPage() {
    // This is the form of the controls below and, in the first row, also the name of the target,
    // because a window is addressed by its form. The name has to be passed to each caption:
    // without it the builder falls back to iStart and the target would point to a control of the
    // main window.
    constexpr const char* m = "iRealMonitor";
    // The window row is written out because none of the builders makes a Window target. The two
    // titles of the speed change group are slots, one per loop mode. In the row of the execute
    // button the form applies to the caption; its slot still has no form. The graph group has an
    // empty English text, so the built-in language leaves its caption to the form.
    return {
        {"irealmonitor_Caption", "Speed Monitor", {{K::Window, m, m, true}}},
        Slot("gb_speed_change_open", "Speed Change Test(Open Loop)"),
        Slot("gb_speed_change_close", "Speed Change Test(Close Loop)"),
        Caption("lbl_cmd_a", "CMD A:", "lbl_cmd_a", m),
        Caption("lbl_target_cmd_a", "Target:", "lbl_target_cmd_a", m),
        Caption("lbl_cmd_a_criteria", "Criteria:", "lbl_cmd_a_criteria", m),
        Caption("lbl_readback_cmd_a", "Read Back:", "lbl_readback_cmd_a", m),
        Caption("lbl_pass_fail_count_cmd_a", "PASS/FAIL:", "lbl_pass_fail_count_cmd_a", m),
        Caption("lbl_cmd_b", "CMD B:", "lbl_cmd_b", m),
        Caption("lbl_target_cmd_b", "Target:", "lbl_target_cmd_b", m),
        Caption("lbl_cmd_b_criteria", "Criteria:", "lbl_cmd_b_criteria", m),
        Caption("lbl_readback_cmd_b", "Read Back:", "lbl_readback_cmd_b", m),
        Caption("lbl_pass_fail_count_cmd_b", "PASS/FAIL:", "lbl_pass_fail_count_cmd_b", m),
        Caption("lbl_t_cmd_a", "Time(CMD A/B):", "lbl_t_cmd_a", m),
        Caption("lbl_kick_cycle_time", "Kick Start Cycle:", "lbl_kick_cycle_time", m),
        Caption("chkbox_power_sw", "Power SW,Delay", "chkbox_power_sw", m),
        SlotAndCaptions("btn_speed_change_cmd", "Execute", {"btn_speed_change_cmd"}, m),
        Caption("lbl_sample_time", "Sampling Time(ms)", "lbl_sample_time", m),
        Caption("gb_graph", "", "gb_graph", m),
        Caption("gb_measure", "Measure", "gb_measure", m),
        Caption("rb_point_a", "PointA(Blue)", "rb_point_a", m),
        Caption("rb_point_b", "PointB(Black)", "rb_point_b", m),
        Caption("chkbox_save_rpm", "Save RPM To File", "chkbox_save_rpm", m),
    };
}

// The keys and control names ending in _init_sw belong to buttons with the same English texts as
// two buttons on the motion page. Both pairs sit on iStart, so the ending is what tells the
// controls apart.
QList<LanguageKeyRow> InitSwSettingPage() {
    // The four trim buttons share the English text "Burn OTP" but have a key each, so a language
    // file can name them separately.
    return {
        Caption("gb_tools", "Tools", "gb_tools"),
        Caption("btn_disable_read_protect", "Disable OTP Read Protect", "btn_disable_read_protect"),
        Caption("btn_disable_i2c_interface", "Disable I2C Interface", "btn_disable_i2c_interface"),
        Caption("btn_check_otp_blank", "Check OTP Blank", "btn_check_otp_blank"),
        Caption("btn_disable_all_test_mode_init_sw", "Disable All Test Mode",
                "btn_disable_all_test_mode_init_sw"),
        Caption("btn_enable_duty_test_mode_init_sw", "Enable Duty Test Mode",
                "btn_enable_duty_test_mode_init_sw"),
        Caption("btn_enable_h_bridge_test_mode", "Enable H-Bridge Test Mode",
                "btn_enable_h_bridge_test_mode"),
        Caption("gb_comm_trim", "Comm Trim", "gb_comm_trim"),
        Caption("btn_comm_trim_read_back_otp", "Read OTP", "btn_comm_trim_read_back_otp"),
        Caption("btn_comm0_trim", "Burn OTP", "btn_comm0_trim"),
        Caption("btn_comm1_trim", "Burn OTP", "btn_comm1_trim"),
        Caption("btn_comm2_trim", "Burn OTP", "btn_comm2_trim"),
        Caption("btn_comm3_trim", "Burn OTP", "btn_comm3_trim"),
    };
}

// No row has an English text, so the built-in language leaves this page as the form has it. The
// rows are still needed: they give the texts of a language file their targets.
QList<LanguageKeyRow> FlashPage() {
    return {
        Caption("gb_flash", "", "gb_flash"),           Caption("gb_file_info", "", "gb_file_info"),
        Caption("lbl_fw_info", "", "lbl_fw_info"),     Caption("lbl_fw_size", "", "lbl_fw_size"),
        Caption("lbl_fw_date", "", "lbl_fw_date"),     Caption("lbl_fw_checksum", "", "lbl_fw_checksum"),
        Caption("btn_update_fw", "", "btn_update_fw"),
    };
}

QList<LanguageKeyRow> RegisterAccess() {
    // Form of the page selection window, passed to its captions and used as form and name in its
    // window row. The hints above that row stay on iStart, because Hint takes no form.
    constexpr const char* s = "iSelectPage";
    // None of these rows has a built-in text. Some keys differ from the control they go to:
    // "btn_register_row_move_up" belongs to btn_register_move_up, "btn_register_row_move_down" to
    // btn_register_movedown and "btn_read_xml" to btn_load_xml.
    return {
        Caption("btn_read_xml", "", "btn_load_xml"),
        Hint("btn_register_new", "btn_register_new"),
        Hint("btn_register_close", "btn_register_close"),
        Hint("btn_register_load", "btn_register_load"),
        Hint("btn_register_save", "btn_register_save"),
        Hint("btn_register_cut", "btn_register_cut"),
        Hint("btn_register_copy", "btn_register_copy"),
        Hint("btn_register_paste", "btn_register_paste"),
        Hint("btn_register_row_move_up", "btn_register_move_up"),
        Hint("btn_register_row_move_down", "btn_register_movedown"),
        Hint("btn_register_row_remove", "btn_register_row_remove"),
        Hint("btn_register_row_add", "btn_register_row_add"),
        Hint("btn_check_all", "btn_check_all"),
        Hint("btn_deselect_all", "btn_deselect_all"),
        Hint("btn_read_all", "btn_read_all"),
        Hint("btn_read_select", "btn_read_select"),
        Hint("btn_write_all", "btn_write_all"),
        Hint("btn_write_select", "btn_write_select"),
        Hint("spdbtn_read_back", "spdbtn_read_back"),
        {"form_select_caption", QString(), {{K::Window, s, s, false}}},
        Caption("select_gb_open_option_caption", "", "gb_open_option", s),
        Caption("select_rb_close_all", "", "rb_close_all", s),
        Caption("select_rb_keep_current", "", "rb_keep_current", s),
        Caption("select_gb_save_option_caption", "", "gb_save_option", s),
        Caption("select_rb_all_pages", "", "rb_all_pages", s),
        Caption("select_rb_current", "", "rb_current", s),
    };
}

// Both ends are included and numbers get at least two digits: the prefix "btn_compare_ng_" with 0
// and 3 gives four keys, btn_compare_ng_00 to btn_compare_ng_03. If last is below first the list
// is empty. Another format has to take the prefix first and the number second, since the arguments
// are passed in that order.
QStringList Numbered(const char* prefix, int first, int last, const char* format = "%s%02d") {
    QStringList keys;
    for (int i = first; i <= last; ++i)
        keys << QString::asprintf(format, prefix, i);
    return keys;
}

// Builds most rows from key lists instead of writing them out. The kind of a target tells the
// sources apart: dialog titles, area slots, model check results and message slots. A key should
// stand in one source only, as nothing here removes duplicates and a second entry would give a
// second row.
QList<LanguageKeyRow> MessagePage() {
    QList<LanguageKeyRow> rows;
    // Dialog titles with their built-in words. The loop below uses the key also as the target's
    // name, so these six words identify the titles and cannot be renamed as mere wording.
    const std::pair<const char*, const char*> titles[] = {
        {"warning", "Warning"}, {"information", "Information"}, {"question", "Question"}, {"error", "Error"},
        {"stop", "Stop"},       {"confirm", "Confirm"}};
    for (const auto& [key, english] : titles)
        rows.append({key, english, {{K::Title, QString(), key, true}}});
    // These slots have built-in texts of their own, except the last one, whose empty text makes
    // its flag false.
    rows << Slot("msg_window_title", "In Progess") << Slot("lbl_prompt_read_ic_info_msg", "Read IC Info")
         << Slot("lbl_prompt_load_set_file_msg", "Load Setting File")
         << Slot("lbl_prompt_open_close_loop_msg", "Feedback Mode Change")
         << Slot("lbl_prompt_update_otp_msg", "Update OTP")
         << Slot("lbl_prompt_speed_curve_msg", "Send Parameters To Buffer")
         << Slot("adapter_version_too_old", "");
    // The results of the model check get a target kind of their own. They have no English text in
    // the table and a false flag, so the rows serve the texts of a language file.
    for (const QString& key : ModelCheckKeys())
        rows.append({key, QString(), {{K::ModelCheck, QString(), key, false}}});
    // Each shared message key becomes a message slot named like the key, again without an English
    // text here.
    for (const QString& key : MessageAreaKeys())
        rows.append({key, QString(), {{K::MessageSlot, QString(), key, false}}});
    // The words of a failed file write or read, and of a failed step with the names of the groups they tell.
    for (const char* key :
         {"register_page_file_save_fail", "register_page_file_load_fail", "blank_check_report_save_fail"})
        rows.append({key, QString(), {{K::MessageSlot, QString(), key, false}}});
    // The step wordings bring their own keys, so a wording added to that list gets its row here
    // without a further change.
    for (const StepWording& words : StepWordings())
        rows.append({words.key, QString(), {{K::MessageSlot, QString(), words.key, false}}});
    // The production verdict's instructions and the short names of the steps it names.
    for (const char* key :
         {"msg_production_burn_again", "msg_production_bank1_usable", "msg_production_set_aside",
          "msg_production_more_steps", "step_name_write_only_exit",   "step_name_otp_bank_test_mode",
          "step_name_otp_write_mode",  "step_name_otp_idle_mode",     "step_name_supply_7v5",
          "step_name_supply_12v",      "step_name_supply_off",        "step_name_tester_status",
          "step_name_i2c_mode",        "step_name_buzzer_relay",      "step_name_part_number",
          "step_name_ic_code",         "step_name_interface",         "step_name_motor_id",
          "step_name_adapter_link",    "step_name_register_xml",      "step_name_otp_write",
          "step_name_otp_read_back"})
        rows.append({key, QString(), {{K::MessageSlot, QString(), key, false}}});
    // The keys written out in the two loops above are not part of MessageAreaKeys. Code that walks
    // that list alone does not meet them, while code that walks this group's rows does.
    return rows;
}
} // namespace

// The shared list of message keys, from which MessagePage makes one row per entry. A new message
// belongs in this list. The keys are matched by their exact spelling, so an entry may not be
// respelled without the language files and the callers that use it.
const QStringList& MessageAreaKeys() {
    // The lambda fills the list on the first call, and the static keeps it for the rest of the
    // program, so the returned reference stays valid and later calls cost nothing.
    static const QStringList keys = [] {
        QStringList k{"file_not_exist",
                      "ic_not_found",
                      "load_set_checksum_fail",
                      "load_set_wr_reg_fail",
                      "load_set_ic_info_fail",
                      "load_set_chip_incorrect",
                      "load_set_rev_not_support",
                      "load_set_no_ic",
                      "ap_run_twice",
                      "ic_not_change_continue_to_load",
                      "ic_not_found_enter_ap_mode",
                      "def_xml_not_exist",
                      "btn_from_ic_buffer",
                      "btn_from_ic_buffer_all_ff",
                      "btn_from_ic_buffer_all_00"};
        // Both number ranges run from 00 to 04, five keys for the buffer and five for the OTP. A
        // sixth failure number needs the upper bound raised here, or its message has no row.
        k << Numbered("update_ic_buf_to_grid_ng_", 0, 4) << "btn_from_ic_otp"
          << Numbered("update_ic_otp_to_grid_ng_", 0, 4);
        k << "btn_from_ic_otp_all_ff"
          << "btn_from_ic_otp_all_00"
          << "btn_load_data_from_otp_ok"
          << "btn_load_data_from_adapter_fail"
          << "btn_load_data_from_adapter_ok";
        k << "sheet_change_curve"
          << "sheet_change_waveforme";
        // The range includes both ends and gives fifteen keys, update_ic_info_to_otp_ng_00 to
        // update_ic_info_to_otp_ng_14, followed by the one for success.
        k << "btn_write_ic_info_msg" << Numbered("update_ic_info_to_otp_ng_", 0, 14)
          << "update_ic_info_to_otp_pass";
        k << "speed_curve_motor_pole_num_ng"
          << "speed_curve_speed_percent_duty_ng"
          << "speed_curve_method3_calculate_ng"
          << "speed_curve_ld_ldoff_ng"
          << "speed_curve_ld_ldoff_01_ng"
          << "speed_curve_ld_hd_ng"
          << "speed_curve_calculate_ng"
          << "input_pwm_duty_check";
        // Ranges and written-out keys are mixed: btn_compare_ng_ has the numbers 00 to 03,
        // btn_pwm_wr2buf_ng_ 00 to 02, and the two keys of btn_speed_curve_wr2buf_ng_ stand in
        // full.
        k << Numbered("btn_compare_ng_", 0, 3) << "btn_speed_curve_wr2buf_ng_00"
          << "btn_speed_curve_wr2buf_ng_01"
          << "btn_pwm_cbo_change" << Numbered("btn_pwm_wr2buf_ng_", 0, 2);
        k << "btn_update_msg_00"
          << "btn_update_msg_01"
          << "btn_update_msg_02"
          << "btn_password_title_msg"
          << "btn_password_text_msg"
          << "btn_password_error_msg";
        k << "load_set_file_title"
          << "load_set_file_pattern"
          << "load_set_file_curve_parameter_ng"
          << "btn_from_ic_buffer_load_ok"
          << "msg_scan_motor_id";
        k << "init_sw_setting_read_common_ng"
          << "btn_common0_addr_ng"
          << "btn_common0_write_otp_fail"
          << "btn_common0_write_otp_ok"
          << "btn_enable_i2c_fail"
          << "btn_enable_i2c_ok"
          << "btn_disable_i2c_ng"
          << "btn_check_otp_blank_title"
          << "file_exist_over_write"
          << "check_otp_status_title"
          << "btn_check_otp_all_black"
          << "btn_check_otp_not_all_black";
        // The questions about data that is all 0xff or all 0x00 come in pairs, one pair each for
        // buffer, OTP, Quadrel and file. A further data source would need both keys of its pair.
        k << "btn_burn_load_set_first"
          << "btn_burn_load_ic_info_idx_ng"
          << "btn_burn_read_buffer_ng"
          << "btn_burn_speed_curve_buffer_is_different_from_gui_stop"
          << "btn_burn_waveform_buffer_is_different_from_gui_stop"
          << "btn_burn_table_not_match_buffer_still_burn"
          << "btn_burn_all_buffer_data_0xff_still_burn"
          << "btn_burn_all_buffer_data_0x00_still_burn"
          << "btn_burn_all_otp_data_0xff_still_burn"
          << "btn_burn_all_otp_data_0x00_still_burn"
          << "btn_burn_access_quadrel_ng_terminated"
          << "btn_burn_access_quadrel_lite_ng_terminated"
          << "btn_burn_all_quadrel_data_0xff_still_burn"
          << "btn_burn_all_quadrel_data_0x00_still_burn"
          << "btn_burn_save_set_title"
          << "btn_burn_save_set_over_write"
          << "btn_burn_to_file_ok"
          << "btn_burn_to_file_fail"
          << "btn_burn_all_file_data_0xff_still_burn"
          << "btn_burn_all_file_data_0x00_still_burn"
          << "btn_burn_read_from_otp_index_ng"
          << "btn_burn_register_read_after_write_ng"
          << "btn_burn_to_buffer_ok"
          << "btn_burn_table_data_not_match_buffer_still_update"
          << "btn_burn_to_otp_ok"
          << "btn_burn_to_otp_fail"
          << "btn_burn_to_otp_grid_fail"
          << "btn_burn_to_quadrel_ok"
          << "btn_burn_to_quadrel_fail";
        k << "cbo_change_command_fail"
          << "btn_lead_angle_need_value_ng"
          << "btn_lead_angle_min_max_value_ng"
          << "btn_lead_angle_start_large_max_ng"
          << "btn_lead_angle_speed_angle_format_ng"
          << "btn_lead_angle_min_max_angle_value_ng"
          << "btn_lead_angle_min_speed_too_small"
          << "btn_lead_angle_interval_large_max_ng"
          << "btn_lead_angle_start_angle_large_max_ng"
          << "btn_angle_send_ng_01"
          << "btn_angle_send_ng_02"
          << "btn_angle_send_write_reg_start_speed_fail"
          << "btn_angle_send_write_reg_start_angled_fail"
          << "btn_angle_send_write_reg_speed_interval_fail"
          << "btn_angle_send_write_polarity_fail"
          << "btn_angle_send_write_change_mode_fail"
          << "btn_angle_send_ok"
          << "btn_no_velmora_ng"
          << "btn_g_import_msg"
          << "btn_g_import_ng_01"
          << "btn_disable_all_test_mode_ng"
          << "btn_enable_duty_test_mode_ng";
        // This range starts at 1, not at 0 as the other ranges do: it gives the eleven keys ending
        // in 01 to 11, and there is no key ending in 00.
        k << Numbered("sheet_popup_send_buffer_ng_", 1, 11);
        // The numbered keys of the test mode duty are added in the middle of this group and run
        // from 00 to 03, while the numbers of read_back_speed_ng_ start at 01.
        k << "read_back_speed_ng_01"
          << "read_back_speed_ng_02"
          << "read_back_speed_ng_03"
          << "thread_another_cmd_is_running"
          << "need_log_file_name"
          << "edit_g_interval_time"
          << "save_scan_log_msg_01"
          << "edit_lead_angle_max_angle_exit_ng" << Numbered("edit_test_mode_duty_ng_", 0, 3)
          << "import_curve_file_close2open_title"
          << "curve_fitting_msg_00"
          << "curve_fitting_msg_01"
          << "curve_fitting_msg_02"
          << "zero_duty_output_invalid"
          << "read_duty_command_fail"
          << "scan_read_pwm_fail"
          << "get_eq_fail";
        k << "for_read_only_ic_01"
          << "for_read_only_ic_02"
          << "for_read_only_ic_03"
          << "ap_buffer_mode_not_support"
          << "msg_burn_to_otp"
          << "msg_burn_to_otp_no_avail_data"
          << "msg_check_speed_curve_ready"
          << "msg_minimum_sample_time"
          << "msg_stop_before_measure"
          << "msg_test_parameter_invalid"
          << "btn_burn_to_otp_no_avail_bank"
          << "btn_burn_to_otp_verify_checksum_fail"
          << "btn_burn_to_otp_wr_bank1_fail"
          << "btn_burn_to_otp_wr_bank2_fail"
          << "msg_burn_link_fail_bank_usable";
        // An OTP write without the tester board's 7.5 V, and a production burn over a failed step.
        k << "msg_otp_supply_board_unread"
          << "msg_otp_supply_not_7p5V"
          << "msg_production_verdict_fail";
        return k;
    }();
    return keys;
}

// Kept apart from MessageAreaKeys because MessagePage gives these keys the ModelCheck kind. A key
// moved to the other list would become a message slot and no longer reach the target it has now.
const QStringList& ModelCheckKeys() {
    static const QStringList keys{"fetch_ic_error_ic_pass",
                                  "fetch_ic_error_no_ic_exist",
                                  "fetch_ic_error_no_def",
                                  "fetch_ic_error_no_xml",
                                  "fetch_ic_error_acc_reg_fail",
                                  "fetch_ic_error_def_num_not_match",
                                  "fetch_ic_error_chip_ver_not_match",
                                  "fetch_ic_error_no_avail_def_xml",
                                  "fetch_ic_error_part_num_error",
                                  "fetch_ic_error_ic_code_error",
                                  "fetch_ic_error_def_cs_error",
                                  "fetch_ic_error_xml_cs_error",
                                  "fetch_ic_error_waveform_too_old"};
    return keys;
}

// The groups a language file can have. Each name has to be spelled exactly as in the hash of
// LanguageKeyTable: a name missing there gives an empty table without an error, and a group
// missing here is not met by code that walks this list.
const QStringList& LanguageGroupNames() {
    static const QStringList names{
        "SheetOTPPage",           "SheetMessagePage",   "SheetSpeedPage",           "SheetWaveformPage",
        "SheetMotionControlPage", "SheetProtectPage",   "SheetRealTimeMonitorPage", "SheetInitSWSettingPage",
        "SheetFlashPage",         "SheetRegisterAccess"};
    return names;
}

// The first call builds the tables of all groups, not just the one asked for; later calls do a
// single hash lookup. The tables do not change afterwards, so callers may keep the returned
// reference.
const QList<LanguageKeyRow>& LanguageKeyTable(const QString& group) {
    static const QHash<QString, QList<LanguageKeyRow>> tables{
        {"SheetOTPPage", OtpPage()},
        {"SheetMessagePage", MessagePage()},
        {"SheetSpeedPage", SpeedPage()},
        {"SheetWaveformPage", WaveformPage()},
        {"SheetMotionControlPage", MotionPage()},
        {"SheetProtectPage", ProtectPage()},
        {"SheetRealTimeMonitorPage", MonitorPage()},
        {"SheetInitSWSettingPage", InitSwSettingPage()},
        {"SheetFlashPage", FlashPage()},
        {"SheetRegisterAccess", RegisterAccess()},
    };
    // An unknown group needs a list that outlives the call, since the function returns a
    // reference.
    static const QList<LanguageKeyRow> none;
    const auto it = tables.find(group);
    // Both sides are lvalues of the same const type, so the reference goes to the stored list and
    // no temporary copy is made.
    return it == tables.end() ? none : it.value();
}

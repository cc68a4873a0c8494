/*
 * Sets out the binary contract between a CLAP host and a plug-in as plain records of data and
 * function pointers. A host starts at the entry record, asks it for a factory, and has the factory
 * create a plug-in that is given the host's own record to call back through. Optional features are
 * looked up by string id and arrive as untyped pointers to further tables. Audio runs through one
 * process record per block, with events read and written through small list interfaces. Member
 * order, widths and padding are the contract itself, so a reordered or inserted member breaks
 * separately built plug-ins, often with no compile error.
 */
#pragma once

// Declarations of the CLAP 1.2 C ABI (MIT licensed standard), written for this
// project and layout-compatible with the published headers: the parts a host
// and our test plug-ins use. All records use C layout and the C calling
// convention.

#include <cstddef>
#include <cstdint>

extern "C"
{

    typedef uint32_t clap_id;
    // With its bits all set this is 4294967295, the mark for "no id", so a real parameter, port or
    // timer must not use it.
    static constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

    typedef struct clap_version
    {
        uint32_t major;
        uint32_t minor;
        uint32_t revision;
    } clap_version_t;

    static constexpr clap_version_t CLAP_VERSION = { 1, 2, 7 };

    // ---- host --------------------------------------------------------------
    typedef struct clap_host
    {
        clap_version_t clap_version;
        void* host_data;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;
        // The result is null for an unsupported id. Otherwise the caller casts it to the table
        // that belongs to the id, and the compiler cannot notice a wrong pairing.
        const void* (*get_extension) (const struct clap_host* host, const char* extension_id);
        void (*request_restart) (const struct clap_host* host);
        void (*request_process) (const struct clap_host* host);
        // A plug-in may call this from any thread. The host answers later by calling
        // on_main_thread from its main thread, not from inside this call.
        void (*request_callback) (const struct clap_host* host);
    } clap_host_t;

    // ---- events ------------------------------------------------------------
    typedef struct clap_event_header
    {
        // Counts the whole event including this header, so a note event stores 40 here, not 16.
        // Code that copies events of unknown type depends on it.
        uint32_t size;
        // Sample offset from the start of the current block, below frames_count. Events in a list
        // must be in ascending order of it.
        uint32_t time;
        uint16_t space_id;
        uint16_t type;
        uint32_t flags;
    } clap_event_header_t;

    static constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

    enum
    {
        CLAP_EVENT_NOTE_ON = 0,
        CLAP_EVENT_NOTE_OFF = 1,
        CLAP_EVENT_NOTE_CHOKE = 2,
        CLAP_EVENT_NOTE_END = 3,
        CLAP_EVENT_NOTE_EXPRESSION = 4,
        CLAP_EVENT_PARAM_VALUE = 5,
        CLAP_EVENT_PARAM_MOD = 6,
        CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
        CLAP_EVENT_PARAM_GESTURE_END = 8,
        CLAP_EVENT_TRANSPORT = 9,
        CLAP_EVENT_MIDI = 10,
        CLAP_EVENT_MIDI_SYSEX = 11,
        CLAP_EVENT_MIDI2 = 12,
    };

    // In note_id, port_index, channel and key, -1 is a wildcard that matches any value, which is
    // why these members are signed.
    typedef struct clap_event_note
    {
        clap_event_header_t header;
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double velocity;
    } clap_event_note_t;

    typedef struct clap_event_param_value
    {
        clap_event_header_t header;
        clap_id param_id;
        // Hands back the pointer the plug-in gave in clap_param_info for this parameter, sparing
        // it a lookup by id. The host must not interpret it, and may pass null.
        void* cookie;
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double value;
    } clap_event_param_value_t;

    typedef struct clap_event_midi
    {
        clap_event_header_t header;
        uint16_t port_index;
        uint8_t data[3];
    } clap_event_midi_t;

    // The receiver calls size, then get for indices from 0 to size - 1. It passes the list itself
    // along so that the callbacks can reach their storage through ctx.
    typedef struct clap_input_events
    {
        void* ctx;
        uint32_t (*size) (const struct clap_input_events* list);
        const clap_event_header_t* (*get) (const struct clap_input_events* list, uint32_t index);
    } clap_input_events_t;

    typedef struct clap_output_events
    {
        void* ctx;
        // The event may live on the caller's stack, so the list has to copy header.size bytes
        // before returning. False means the event was not taken, for example because the storage
        // is full.
        bool (*try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
    } clap_output_events_t;

    // ---- process -----------------------------------------------------------
    typedef struct clap_audio_buffer
    {
        float** data32;
        double** data64;
        uint32_t channel_count;
        uint32_t latency;
        uint64_t constant_mask;
    } clap_audio_buffer_t;

    // Declared without a body, so code using this header can pass the pointer on or leave it null,
    // but cannot read transport members.
    struct clap_event_transport;

    typedef int32_t clap_process_status;
    enum
    {
        // Zero is the failure here, unlike the common C habit of zero for success, so compare the
        // status with these names.
        CLAP_PROCESS_ERROR = 0,
        CLAP_PROCESS_CONTINUE = 1,
        CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
        CLAP_PROCESS_TAIL = 3,
        CLAP_PROCESS_SLEEP = 4,
    };

    // The inputs are const while the outputs are not, because the plug-in also sets constant_mask
    // on its output buffers. frames_count must stay within the limits given to activate, and
    // steady_time is -1 when the host has no running sample counter.
    typedef struct clap_process
    {
        int64_t steady_time;
        uint32_t frames_count;
        const struct clap_event_transport* transport;
        const clap_audio_buffer_t* audio_inputs;
        clap_audio_buffer_t* audio_outputs;
        uint32_t audio_inputs_count;
        uint32_t audio_outputs_count;
        const clap_input_events_t* in_events;
        const clap_output_events_t* out_events;
    } clap_process_t;

    // ---- plug-in -----------------------------------------------------------
    typedef struct clap_plugin_descriptor
    {
        clap_version_t clap_version;
        const char* id;
        const char* name;
        const char* vendor;
        const char* url;
        const char* manual_url;
        const char* support_url;
        const char* version;
        const char* description;
        // An array of strings that ends with a null pointer; there is no separate count.
        const char* const* features;
    } clap_plugin_descriptor_t;

    // The calls nest: init comes first, then activate, start_processing and process, and the way
    // back is stop_processing, deactivate, destroy. The start, stop and process calls belong to
    // the audio thread, while init, activate, deactivate and destroy belong to the main thread. If
    // init returns false, the host must still call destroy.
    typedef struct clap_plugin
    {
        const clap_plugin_descriptor_t* desc;
        void* plugin_data;
        bool (*init) (const struct clap_plugin* plugin);
        void (*destroy) (const struct clap_plugin* plugin);
        bool (*activate) (const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                          uint32_t max_frames_count);
        void (*deactivate) (const struct clap_plugin* plugin);
        bool (*start_processing) (const struct clap_plugin* plugin);
        void (*stop_processing) (const struct clap_plugin* plugin);
        void (*reset) (const struct clap_plugin* plugin);
        clap_process_status (*process) (const struct clap_plugin* plugin, const clap_process_t* process);
        const void* (*get_extension) (const struct clap_plugin* plugin, const char* id);
        void (*on_main_thread) (const struct clap_plugin* plugin);
    } clap_plugin_t;

    static constexpr const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

    typedef struct clap_plugin_factory
    {
        uint32_t (*get_plugin_count) (const struct clap_plugin_factory* factory);
        const clap_plugin_descriptor_t* (*get_plugin_descriptor) (const struct clap_plugin_factory* factory,
                                                                  uint32_t index);
        // Takes the id string of a descriptor, not its index. The result is null on failure, and
        // otherwise is not usable until its init has succeeded.
        const clap_plugin_t* (*create_plugin) (const struct clap_plugin_factory* factory, const clap_host_t* host,
                                               const char* plugin_id);
    } clap_plugin_factory_t;

    // First contact with a loaded library: init must return true before get_factory is called, and
    // deinit comes only after the plug-ins made by its factories are destroyed.
    typedef struct clap_plugin_entry
    {
        clap_version_t clap_version;
        bool (*init) (const char* plugin_path);
        void (*deinit) (void);
        const void* (*get_factory) (const char* factory_id);
    } clap_plugin_entry_t;

    // ---- clap.params -------------------------------------------------------
    static constexpr const char CLAP_EXT_PARAMS[] = "clap.params";
    // Both sizes are part of the record layout. In clap_param_info they put min_value at 16 + 256
    // + 1024 = 1296, so another value here would shift the three numbers that follow the text.
    static constexpr std::size_t CLAP_NAME_SIZE = 256;
    static constexpr std::size_t CLAP_PATH_SIZE = 1024;

    typedef uint32_t clap_param_info_flags;
    enum
    {
        CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    };

    typedef struct clap_param_info
    {
        clap_id id;
        clap_param_info_flags flags;
        void* cookie;
        char name[CLAP_NAME_SIZE];
        char module[CLAP_PATH_SIZE];
        double min_value;
        double max_value;
        double default_value;
    } clap_param_info_t;

    // get_info takes a position from 0 to count - 1, whereas the value and text calls take the
    // stable id found in that record. Mixing them up compiles, since both are uint32_t.
    typedef struct clap_plugin_params
    {
        uint32_t (*count) (const clap_plugin_t* plugin);
        bool (*get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
        bool (*get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
        bool (*value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                               uint32_t out_buffer_capacity);
        bool (*text_to_value) (const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                               double* out_value);
        // Carries parameter changes while no audio is being processed, and must not run at the
        // same time as process.
        void (*flush) (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
    } clap_plugin_params_t;

    // ---- clap.audio-ports --------------------------------------------------
    static constexpr const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";

    enum
    {
        CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
        CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
        CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
        CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
    };

    typedef struct clap_audio_port_info
    {
        clap_id id;
        char name[CLAP_NAME_SIZE];
        uint32_t flags;
        uint32_t channel_count;
        const char* port_type;
        // Id of the port in the other direction that may share this port's buffer, or
        // CLAP_INVALID_ID when in-place processing is not offered.
        clap_id in_place_pair;
    } clap_audio_port_info_t;

    typedef struct clap_plugin_audio_ports
    {
        uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);
        bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
    } clap_plugin_audio_ports_t;

    // ---- clap.note-ports ---------------------------------------------------
    static constexpr const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

    enum
    {
        CLAP_NOTE_DIALECT_CLAP = 1 << 0,
        CLAP_NOTE_DIALECT_MIDI = 1 << 1,
        CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
        CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
    };

    // supported_dialects is a mask and preferred_dialect a single bit from it: a port taking CLAP
    // and MIDI notes reports 1 | 2 = 3 and prefers either 1 or 2.
    typedef struct clap_note_port_info
    {
        clap_id id;
        uint32_t supported_dialects;
        uint32_t preferred_dialect;
        char name[CLAP_NAME_SIZE];
    } clap_note_port_info_t;

    typedef struct clap_plugin_note_ports
    {
        uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);
        bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
    } clap_plugin_note_ports_t;

    // ---- clap.gui ----------------------------------------------------------
    static constexpr const char CLAP_EXT_GUI[] = "clap.gui";
    static constexpr const char CLAP_WINDOW_API_X11[] = "x11";
    static constexpr const char CLAP_WINDOW_API_COCOA[] = "cocoa";

    // The api string decides which union member is valid. Compare its text, not its address, since
    // the two sides have separate copies of the constants.
    typedef struct clap_window
    {
        const char* api;
        union
        {
            void* cocoa;
            unsigned long x11;
            void* win32;
            void* ptr;
        };
    } clap_window_t;

    typedef struct clap_gui_resize_hints
    {
        bool can_resize_horizontally;
        bool can_resize_vertically;
        bool preserve_aspect_ratio;
        uint32_t aspect_ratio_width;
        uint32_t aspect_ratio_height;
    } clap_gui_resize_hints_t;

    // create comes before the size, parent and show calls, and destroy ends the sequence. For an
    // embedded window set_parent must precede show; set_transient and suggest_title are for
    // floating ones.
    typedef struct clap_plugin_gui
    {
        bool (*is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
        bool (*get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
        bool (*create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
        void (*destroy) (const clap_plugin_t* plugin);
        bool (*set_scale) (const clap_plugin_t* plugin, double scale);
        bool (*get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
        bool (*can_resize) (const clap_plugin_t* plugin);
        bool (*get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
        bool (*adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
        bool (*set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
        bool (*set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
        bool (*set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
        void (*suggest_title) (const clap_plugin_t* plugin, const char* title);
        bool (*show) (const clap_plugin_t* plugin);
        bool (*hide) (const clap_plugin_t* plugin);
    } clap_plugin_gui_t;

    typedef struct clap_host_gui
    {
        void (*resize_hints_changed) (const clap_host_t* host);
        bool (*request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
        bool (*request_show) (const clap_host_t* host);
        bool (*request_hide) (const clap_host_t* host);
        // When was_destroyed is true, the host must still call the plug-in's gui destroy to
        // acknowledge it.
        void (*closed) (const clap_host_t* host, bool was_destroyed);
    } clap_host_gui_t;

    // ---- clap.posix-fd-support ---------------------------------------------
    static constexpr const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

    typedef uint32_t clap_posix_fd_flags_t;
    enum
    {
        CLAP_POSIX_FD_READ = 1 << 0,
        CLAP_POSIX_FD_WRITE = 1 << 1,
        CLAP_POSIX_FD_ERROR = 1 << 2,
    };

    typedef struct clap_plugin_posix_fd_support
    {
        void (*on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
    } clap_plugin_posix_fd_support_t;

    // The plug-in lends its descriptor to the host's event loop, which reports activity through
    // on_fd on the main thread. Flags combine, so reading plus errors is 1 | 4 = 5. The plug-in
    // must unregister a descriptor before closing it.
    typedef struct clap_host_posix_fd_support
    {
        bool (*register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        bool (*modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        bool (*unregister_fd) (const clap_host_t* host, int fd);
    } clap_host_posix_fd_support_t;

    // ---- clap.timer-support ------------------------------------------------
    static constexpr const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

    typedef struct clap_plugin_timer_support
    {
        void (*on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
    } clap_plugin_timer_support_t;

    typedef struct clap_host_timer_support
    {
        // The host chooses the id and writes it to timer_id; the same id arrives in on_timer and
        // is needed to unregister.
        bool (*register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
        bool (*unregister_timer) (const clap_host_t* host, clap_id timer_id);
    } clap_host_timer_support_t;

} // extern "C"

// The two event records whose layout the host fills by hand.
static_assert (sizeof (clap_event_header_t) == 16);
// 16 for the header, 2 for the port and 3 data bytes make 21, rounded up to 24 by the header's
// 4-byte alignment.
static_assert (sizeof (clap_event_midi_t) == 24);
// The 8-byte cookie starts at 24, after 4 bytes of padding, and value at 48, after 6 more. This
// holds only with 8-byte pointers, so a 32-bit build stops here.
static_assert (sizeof (clap_event_param_value_t) == 56);
// key ends at byte 26 and velocity is aligned to 32, which gives 40.
static_assert (sizeof (clap_event_note_t) == 40);
static_assert (sizeof (clap_audio_buffer_t) == 32);
static_assert (offsetof (clap_param_info_t, min_value) == 1296);

// The sequencer backend: client "Tessaroven" with the ports "Sync In",
// "Clock Out", "MTC Out" and "Media Out", each connected to the chosen
// "client:port". Sends are scheduled on a queue of our own at the time they
// are due; the input is stamped by the same queue and handed to the ui
// thread by a reading thread.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/midi/backend.h"
#include "platform/msg/msg.h"

namespace {

struct Address {
  int client = 0, port = 0;
  std::string name;
};

// The constructor sets up the client, its queue and four ports; OpenIn and OpenOut then subscribe
// those ports to other clients' ports. Send encodes raw bytes into sequencer events, while the
// reading thread decodes arriving events and posts them on. baseNs_ ties the queue's time to the
// program's clock in both directions.
class AlsaMidiBackend final : public MidiBackend {
 public:
  AlsaMidiBackend() {
    // Non-blocking mode lets the reading thread's inner loop end when no input is left, so it gets
    // back to checking stop_.
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
      seq_ = nullptr;
      return;
    }
    snd_seq_set_client_name(seq_, "Tessaroven");
    self_ = snd_seq_client_id(seq_);
    // The queue must exist before the ports, because MakePort names it as the source of the
    // input's time stamps.
    queue_ = snd_seq_alloc_named_queue(seq_, "Tessaroven");
    inPort_ = MakePort("Sync In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, true);
    const char* names[3] = {"Clock Out", "MTC Out", "Media Out"};
    for (int i = 0; i < 3; ++i) outPort_[i] = MakePort(names[i], SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, false);
    snd_seq_start_queue(seq_, queue_, nullptr);
    snd_seq_drain_output(seq_);
    // Taken right after the queue's start is flushed out, so queue time 0 stands for this clock
    // time. It must be set before the thread starts, which adds it to each stamp.
    baseNs_ = MsgClockNowNs();
    snd_midi_event_new(256, &encoder_);
    snd_midi_event_new(256, &decoder_);
    // Turns running status off in the decoder, so each decoded message carries its own status byte
    // and can be read alone.
    snd_midi_event_no_status(decoder_, 1);
    reader_ = std::thread([this] { Read(); });
  }

  ~AlsaMidiBackend() override {
    stop_ = true;
    // The thread uses the decoder and the sequencer handle, so it must have ended before either is
    // released. Its poll waits at most 50 ms, which bounds the wait for an idle thread.
    if (reader_.joinable()) reader_.join();
    if (encoder_) snd_midi_event_free(encoder_);
    if (decoder_) snd_midi_event_free(decoder_);
    if (seq_) snd_seq_close(seq_);
  }

  // The capabilities are seen from the other client: an input for us is a port that others may
  // read and subscribe to.
  std::vector<std::string> Inputs() override { return Names(List(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)); }
  std::vector<std::string> Outputs() override {
    return Names(List(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE));
  }

  bool OpenIn(int device, std::string* reason) override {
    Address a;
    // The device number is an index into a list made anew here, so it can shift as clients come
    // and go. A bad number returns before CloseIn and leaves the present connection standing; a
    // refused connection further down leaves the input closed.
    if (!Pick(List(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ), device, &a, reason)) return false;
    CloseIn();
    if (const int err = snd_seq_connect_from(seq_, inPort_, a.client, a.port); err < 0) {
      *reason = snd_strerror(err);
      return false;
    }
    in_ = a;
    inOpen_ = true;
    return true;
  }
  void CloseIn() override {
    if (inOpen_) snd_seq_disconnect_from(seq_, inPort_, in_.client, in_.port);
    inOpen_ = false;
  }

  // The port is 0 to 2, in the order of the names in the constructor, and indexes the arrays
  // directly. Each port has its own connection, so reopening one leaves the others alone.
  bool OpenOut(int device, int port, std::string* reason) override {
    Address a;
    if (!Pick(List(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE), device, &a, reason)) return false;
    CloseOut(port);
    if (const int err = snd_seq_connect_to(seq_, outPort_[port], a.client, a.port); err < 0) {
      *reason = snd_strerror(err);
      return false;
    }
    out_[port] = a;
    outOpen_[port] = true;
    return true;
  }
  void CloseOut(int port) override {
    if (outOpen_[port]) snd_seq_disconnect_to(seq_, outPort_[port], out_[port].client, out_[port].port);
    outOpen_[port] = false;
  }

  bool Send(int port, const std::vector<uint8_t>& bytes, int64_t dueNs) override {
    if (!seq_ || !outOpen_[port]) return false;
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    // Drops what an earlier incomplete message may have left in the encoder, which would otherwise
    // run into this one.
    snd_midi_event_reset_encode(encoder_);
    if (snd_midi_event_encode(encoder_, bytes.data(), static_cast<long>(bytes.size()), &ev) <= 0 ||
        ev.type == SND_SEQ_EVENT_NONE)
      return false;
    snd_seq_ev_set_source(&ev, outPort_[port]);
    // The event goes to whatever is subscribed to the source port, which is how the connection
    // made by OpenOut takes effect.
    snd_seq_ev_set_subs(&ev);
    // From clock time to queue time: due 3,250,000,000 ns after baseNs_ becomes 3 s and
    // 250,000,000 ns. A time at or before the base cannot be scheduled and is sent directly.
    const int64_t at = dueNs - baseNs_;
    if (at > 0) {
      snd_seq_real_time_t rt{static_cast<unsigned>(at / 1000000000), static_cast<unsigned>(at % 1000000000)};
      snd_seq_ev_schedule_real(&ev, queue_, 0, &rt);
    } else {
      snd_seq_ev_set_direct(&ev);
    }
    if (snd_seq_event_output(seq_, &ev) < 0) return false;
    // Without this the event would stay in the library's output buffer and not reach the queue.
    snd_seq_drain_output(seq_);
    return true;
  }

 private:
  int MakePort(const char* name, unsigned caps, bool stamped) {
    snd_seq_port_info_t* info;
    snd_seq_port_info_alloca(&info);
    snd_seq_port_info_set_name(info, name);
    snd_seq_port_info_set_capability(info, caps);
    snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // Makes the sequencer stamp arriving events with the queue's real time, so a delay in the
    // reading thread does not alter the time reported.
    if (stamped) {
      snd_seq_port_info_set_timestamping(info, 1);
      snd_seq_port_info_set_timestamp_real(info, 1);
      snd_seq_port_info_set_timestamp_queue(info, queue_ >= 0 ? queue_ : 0);
    }
    if (snd_seq_create_port(seq_, info) < 0) return -1;
    return snd_seq_port_info_get_port(info);
  }

  std::vector<Address> List(unsigned caps) {
    std::vector<Address> out;
    if (!seq_) return out;
    snd_seq_client_info_t* ci;
    snd_seq_port_info_t* pi;
    snd_seq_client_info_alloca(&ci);
    snd_seq_port_info_alloca(&pi);
    // Minus one starts the query before the first client; the port query below is restarted the
    // same way for each client.
    snd_seq_client_info_set_client(ci, -1);
    while (snd_seq_query_next_client(seq_, ci) >= 0) {
      const int client = snd_seq_client_info_get_client(ci);
      if (client == self_ || client == SND_SEQ_CLIENT_SYSTEM) continue;
      snd_seq_port_info_set_client(pi, client);
      snd_seq_port_info_set_port(pi, -1);
      while (snd_seq_query_next_port(seq_, pi) >= 0) {
        // All the capabilities asked for must be there: a port that can be written but not
        // subscribed to is left out.
        if ((snd_seq_port_info_get_capability(pi) & caps) != caps) continue;
        out.push_back(Address{client, snd_seq_port_info_get_port(pi),
                              std::string(snd_seq_client_info_get_name(ci)) + ":" + snd_seq_port_info_get_name(pi)});
      }
    }
    return out;
  }

  static std::vector<std::string> Names(const std::vector<Address>& list) {
    std::vector<std::string> names;
    for (const auto& a : list) names.push_back(a.name);
    return names;
  }

  bool Pick(const std::vector<Address>& list, int device, Address* a, std::string* reason) const {
    // Comes before the range check because List is empty without a sequencer, and the reason would
    // otherwise be given as a missing port.
    if (!seq_) {
      *reason = "the sequencer cannot be opened";
      return false;
    }
    if (device < 0 || device >= static_cast<int>(list.size())) {
      *reason = "no such port";
      return false;
    }
    *a = list[device];
    return true;
  }

  void Read() {
    if (!seq_) return;
    const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
    std::vector<pollfd> fds(count);
    snd_seq_poll_descriptors(seq_, fds.data(), count, POLLIN);
    while (!stop_) {
      // A timeout or an error goes back to the stop_ test, so the thread notices the destructor
      // even when no input comes.
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      snd_seq_event_t* ev = nullptr;
      // One wake-up may stand for several events, so they are read until the call reports none
      // left.
      while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
        unsigned char buf[512];
        const long n = snd_midi_event_decode(decoder_, buf, sizeof buf, ev);
        int64_t stamp = MsgClockNowNs();
        // A stamped event is put back on the program's clock: base 5 s and stamp 2.5 s give 7.5 s.
        // An event without a real-time stamp keeps the time it was read.
        if (ev->flags & SND_SEQ_TIME_STAMP_REAL)
          stamp = baseNs_ + static_cast<int64_t>(ev->time.time.tv_sec) * 1000000000 + ev->time.time.tv_nsec;
        // Events with no MIDI byte form decode to zero or an error and are passed over.
        if (n > 0) {
          // The bytes are copied because buf is filled again by the next event while the posted
          // call may still be waiting.
          std::vector<uint8_t> bytes(buf, buf + n);
          PostCall([bytes = std::move(bytes), stamp] { MidiInputArrived(bytes, stamp); });
        }
        ev = nullptr;
      }
    }
  }

  snd_seq_t* seq_ = nullptr;
  int self_ = -1, inPort_ = -1, outPort_[3] = {-1, -1, -1}, queue_ = -1;
  int64_t baseNs_ = 0;
  snd_midi_event_t* encoder_ = nullptr;
  snd_midi_event_t* decoder_ = nullptr;
  // The far ends of the connections, kept because disconnecting needs the same client and port;
  // they mean something only while the matching open flag is set.
  Address in_, out_[3];
  bool inOpen_ = false, outOpen_[3] = {};
  // Atomic because the destructor sets it while the reading thread tests it.
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace

std::unique_ptr<MidiBackend> MakeAlsaMidiBackend() { return std::make_unique<AlsaMidiBackend>(); }

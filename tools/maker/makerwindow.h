// The maker's one window, as behaviour: what each menu item, key, button
// and drop does to the saver being made (a SaverDocument), and what the
// window shows of it. The widgets themselves are a driver's
// (makerform.h, drawn by qt/); this class never names a toolkit.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/maker/document.h"
#include "tools/maker/makerform.h"
#include "tools/maker/thumbnails.h"

namespace media {
class MediaPlayer;
}

namespace maker {

class EffectPreview;
class ShowPreview;

// Where saves get their players: ours (beside the maker, in the build tree,
// or installed) and the Windows one when this system has it.
struct Players {
  std::string Linux;    // empty when none is found
  std::string Windows;  // empty when none is found
  std::string LinuxProblem;
};
Players FindPlayers();

// One piece of work on a thread of its own; its end is reported on the
// window's thread, where Running() then turns false.
class WindowTask {
 public:
  explicit WindowTask(makerform::MakerForm& form) : form_(form) {}
  ~WindowTask() { Join(); }
  bool Running() const { return running_; }
  // work's answer (empty: done) goes to done.
  void Start(std::function<std::string()> work, std::function<void(const std::string&)> done);
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  makerform::MakerForm& form_;
  std::thread thread_;
  bool running_ = false;
};

class MakerWindow {
 public:
  explicit MakerWindow(makerform::MakerForm& form);
  ~MakerWindow();
  MakerWindow(const MakerWindow&) = delete;
  MakerWindow& operator=(const MakerWindow&) = delete;

  // From the command line: a saver is opened, pictures and folders added.
  void Load(const std::vector<std::string>& args);
  // The saver being made, as the window has it.
  const SaverDocument& Document() const { return *doc_; }
  // Hears each thumbnail as the list gets it (the benchmark counts them).
  std::function<void(const std::string& path, const Thumbnail&)> OnThumbnailShown;

 private:
  // Menu and keys.
  void actNewTriggered();
  void actOpenTriggered();
  bool actSaveTriggered();
  bool actSaveAsTriggered();
  void actAddPicturesTriggered();
  void actRemoveTriggered();
  void actFullScreenTriggered();
  bool FormCloseQuery();

  // The pages' controls.
  void lvPicturesFilesDropped(const std::vector<std::string>& paths, int row);
  void lvPicturesMoved(const std::vector<int>& rows, int to);
  void edTextEdited(int field, const std::string& utf8);
  void ValueChanged(makerform::Value which, int value);
  void lbEffectsChecked(int effect, bool checked);
  void btnAllEffectsClick(bool all);
  void btnColourClick(int which);
  bool btnTileClick();
  void rbTileChosen();
  void rbGradientChosen();
  void btnAddMelodiesClick();
  void btnRemoveMelodyClick();
  void btnMoveMelodyClick(int by);
  void lbMelodiesReordered(const std::vector<int>& order);
  void btnPlayMelodyClick();
  void btnChoosePreviewClick();
  void btnDrawPreviewClick();
  void btnShowClick();

  // The document into the window, after Open or New.
  void FillControls();
  void RefillPictures();
  void RefillMelodies(int current = -1);
  void UpdatePictureCount();
  void UpdatePictureItem(int row, const std::string& path);
  void ThumbnailReady(const std::string& path, Thumbnail t);
  void AddPictures(const std::vector<std::string>& paths, int row);
  void MarkFlaws(int field);
  void UpdateSwatch();
  void UpdatePreviewImage();

  // The error line, with the pictures it is about: it goes when they go.
  void ShowError(const std::string& message, std::vector<std::string> about = {});
  // Clears it, back to what stays true until the program ends (no player).
  void ClearError();
  // Asks about the pictures slidesaver-pack refuses before a save; false
  // when the person cancels. Left out, they leave the document.
  bool LeaveOutRefused();

  void Changed();
  void SetModified(bool modified);
  void UpdateTitle();
  bool Busy() const;
  bool MaybeSave();
  bool OpenSaver(const std::string& path);
  bool SaveTo(const std::string& path, bool windows);
  void SaveFinished(const std::string& result);
  void OpenFinished(const std::string& result);
  // Progress from a worker, shown on the window's thread; throws
  // SaveCancelled once Cancel is pressed.
  void ReportProgress(int perMille);
  // A saver of the current state without checks, written on a worker for
  // the pane or for the real player full screen; ShowPrepared starts it.
  void PrepareShow(bool fullScreen);
  void ShowPrepared(const std::string& result);

  makerform::MakerForm& form_;
  std::unique_ptr<SaverDocument> doc_;
  Players players_;
  std::string file_;  // where Save writes; empty until saved or opened
  bool fileIsWindows_ = false;
  bool modified_ = false;
  // While the window sets its controls itself: what they report is no change.
  bool settingControls_ = false;
  std::vector<std::string> errorAbout_;
  // The pane's frame of the first picture, drawn when Play was pressed.
  raster::Bitmap firstShowFrame_;

  std::unordered_map<std::string, Thumbnail> thumbCache_;
  std::unordered_set<std::string> requested_;  // asked for, not answered yet
  int pendingThumbnails_ = 0;
  // The list's rows by their file, for the answers (a file may be in twice).
  std::unordered_multimap<std::string, int> rowsByPath_;
  std::unique_ptr<EffectPreview> effectPreview_;
  std::unique_ptr<ShowPreview> showPreview_;
  std::unique_ptr<media::MediaPlayer> music_;

  std::atomic<bool> cancelWork_{false};
  WindowTask saveTask_, openTask_, scratchTask_;
  std::unique_ptr<SaverDocument> opening_;  // read on a worker, then doc_
  std::string openingPath_;
  std::string savingTo_;
  bool savingWindows_ = false;
  bool changedDuringSave_ = false;
  std::string scratchPath_;
  bool scratchFullScreen_ = false;
  // Declared last, so gone first: its workers end before what they use.
  std::unique_ptr<ThumbnailLoader> thumbnails_;
};

}  // namespace maker

"""The program's JSON progress as QGIS feedback: the bar, the text above it and the log."""

from qgis.PyQt.QtCore import QCoreApplication

# The program's phases as the progress text shows them.
PHASE_TEXTS = {
    'reading': 'Reading the cells',
    'overviews': 'Building overviews',
    'reprojecting': 'Reprojecting',
    'mosaicking': 'Mosaicking',
    'writing': 'Writing the GeoTIFF',
}


def _tr(text):
    return QCoreApplication.translate('SdtsDem', text)


def phase_text(phase):
    return _tr(PHASE_TEXTS[phase]) if phase in PHASE_TEXTS else phase


class PhaseProgress:
    """One import's phases: each phase's percentage on the bar, its name as the text."""

    def __init__(self, feedback):
        self._feedback = feedback
        self._phase = None

    def __call__(self, obj):
        if 'phase' not in obj or 'transfer' in obj:
            return
        phase = str(obj['phase'])
        if phase != self._phase:
            self._phase = phase
            self._feedback.setProgressText(phase_text(phase))
        self._feedback.setProgress(float(obj.get('percent', 0)))


class TransferProgress:
    """Many transfers at once (batch, mosaic): the bar counts the transfers ended, each
    running one in part by how far its cells are read; every end is logged and kept. The
    text above the bar stays text (qgis_process prints each new one amid its dots): the log
    tells each transfer that ends."""

    def __init__(self, feedback, text):
        self._feedback = feedback
        self._total = 0
        self._ended = 0
        self._reading = {}  # running transfer -> the part of its cells read, 0..1
        self.ends = []      # the end events in the order they came
        self._text = text
        self._shown = False
        self._phases = PhaseProgress(feedback)

    def __call__(self, obj):
        transfer = obj.get('transfer')
        if transfer is None:
            # A whole-run phase (the mosaic's own work after its transfers).
            self._phases(obj)
            return
        self._total = max(self._total, int(obj.get('total', 0)))
        event = obj.get('event')
        if event == 'start':
            self._reading[transfer] = 0.0
        elif event == 'end':
            self._reading.pop(transfer, None)
            self._ended = max(self._ended + 1, int(obj.get('ended', 0)))
            self.ends.append(obj)
            self._log_end(obj)
        elif 'phase' in obj:
            # Later phases count as the reading done, so that the bar only rises.
            part = float(obj.get('percent', 0)) / 100.0 if obj['phase'] == 'reading' else 1.0
            self._reading[transfer] = max(self._reading.get(transfer, 0.0), part)
        else:
            return
        self._show()

    def _show(self):
        total = max(self._total, self._ended + len(self._reading), 1)
        done = self._ended + sum(self._reading.values())
        if not self._shown:
            self._shown = True
            self._feedback.setProgressText(self._text)
        self._feedback.setProgress(100.0 * done / total)

    def _log_end(self, obj):
        result = obj.get('result', '')
        text = '{}: {}'.format(obj['transfer'], result)
        if obj.get('output'):
            text += ' ({})'.format(obj['output'])
        if obj.get('error') or obj.get('reason'):
            text += ': {}'.format(obj.get('error') or obj['reason'])
        if result == 'failed':
            self._feedback.reportError(text)
        else:
            self._feedback.pushInfo(text)

    def results(self, result):
        """The end events whose result is result ('ok', 'skipped', 'failed', ...)."""
        return [e for e in self.ends if e.get('result') == result]
